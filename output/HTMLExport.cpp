/*
 * Keeps the web export's settings in the registry and puts the shipped templates into the template
 * folder. Tables pair a registry value name with a settings member, and both reading and writing
 * walk them, so one row persists a setting in both directions. The main constructor reads, the
 * destructor writes, and a copy takes its settings from its source instead of the registry.
 */
#include "HTMLExport.h"

#include "app/KesApp.h"
#include "database/KesSet.h"
#include "platform/framework/ResourceManager.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The name is the registry key itself: changing its spelling makes values saved under the old one
// fall back to the default.
struct TextValue {
    const char* name;
    QString CHTMLExportSettings::*member;
};
// The member pointer takes int members only, so on/off settings are stored as numbers too.
struct NumberValue {
    const char* name;
    int CHTMLExportSettings::*member;
};

// In the order they are written back.
const TextValue kTemplateTexts[] = {
    {"Destination Path", &CHTMLExportSettings::m_strDestinationPath},
    {"Thumb Template File", &CHTMLExportSettings::m_strThumbTemplateFile},
    {"RI Template File", &CHTMLExportSettings::m_strRITemplateFile},
    {"Search Page Template", &CHTMLExportSettings::m_strSearchPageTemplate},
    {"FI Template File", &CHTMLExportSettings::m_strFITemplateFile},
    {"CGI", &CHTMLExportSettings::m_strCGI},
    {"MCGI", &CHTMLExportSettings::m_strMCGI},
    {"CGI Path", &CHTMLExportSettings::m_strCGIPath},
};
const NumberValue kNumbers[] = {
    {"Thumb Width", &CHTMLExportSettings::m_nThumbWidth},
    {"Thumb Height", &CHTMLExportSettings::m_nThumbHeight},
    {"Table Width", &CHTMLExportSettings::m_nTableWidth},
    {"Table Height", &CHTMLExportSettings::m_nTableHeight},
    {"Vertical Caption", &CHTMLExportSettings::m_nVerticalCaption},
    {"Horizontal Caption", &CHTMLExportSettings::m_nHorizontalCaption},
    {"Link Type", &CHTMLExportSettings::m_nLinkType},
    {"Mavlet Maker", &CHTMLExportSettings::m_bMavletMaker},
    {"Search Engine", &CHTMLExportSettings::m_bSearchEngine},
    {"Separate Pages", &CHTMLExportSettings::m_bSeparatePages},
    {"Fit To Screen", &CHTMLExportSettings::m_bFitToScreen},
    {"Recompress JPG", &CHTMLExportSettings::m_bRecompressJPG},
    {"Recompress GIF", &CHTMLExportSettings::m_bRecompressGIF},
    {"Overwrite Template Table Dimentions", &CHTMLExportSettings::m_bOverwriteTableDimensions},
    {"Thumb Compress Ratio", &CHTMLExportSettings::m_nThumbCompressRatio},
    {"Compress Ratio", &CHTMLExportSettings::m_nCompressRatio},
    {"Launch Browser", &CHTMLExportSettings::m_bLaunchBrowser},
    {"Target Width", &CHTMLExportSettings::m_nTargetWidth},
    {"Target Height", &CHTMLExportSettings::m_nTargetHeight},
};
// Kept apart from kNumbers because these are written last, after the two paths.
const NumberValue kKeywordOptions[] = {
    {"Keyword Line", &CHTMLExportSettings::m_bKeywordLine},
    {"Keyword List", &CHTMLExportSettings::m_bKeywordList},
    {"Keyword Table", &CHTMLExportSettings::m_bKeywordTable},
};

QString Name(const char* name)
{
    return QString::fromLatin1(name);
}

}  // namespace

CHTMLExport::CHTMLExport(CKesDoc* pDoc) : m_pDoc(pDoc), m_mavEngine(pDoc)
{
    // Must come before InstallDefaultTemplates(), which copies into the m_strTemplatePath read
    // here.
    ReadRegistry();
    ResetEmitState();
    InstallDefaultTemplates();
}

// The base is default-constructed and the settings are copied explicitly; the open page file and
// the generator's record set cannot be shared between two objects.
CHTMLExport::CHTMLExport(const CHTMLExport& source)
    : CHTMLTemplateEmitter(), m_pDoc(source.m_pDoc), m_mavEngine(source.m_pDoc)
{
    CopySettingsFrom(source);
    m_mavEngine.CopyFrom(source.m_mavEngine);
    m_strProfileName.clear();
    ResetEmitState();
}

// Runs for working copies as well, so the object destroyed last decides what the registry holds.
CHTMLExport::~CHTMLExport()
{
    ClosePage();
    WriteRegistry();
}

void CHTMLExport::Assign(const CHTMLExport& source)
{
    CopySettingsFrom(source);
    m_mavEngine.CopyFrom(source.m_mavEngine);
}

void CHTMLExport::ReadRegistry()
{
    const QString section = Name(kSection);
    // A fresh settings object supplies the fallback for each value the registry lacks.
    const CHTMLExportSettings defaults;
    m_strTemplatePath = theApp.GetProfileString(section, QStringLiteral("Template Path"), defaults.m_strTemplatePath);
    // A value stored as empty does not trigger the fallback above, so it is replaced here.
    if (m_strTemplatePath.isEmpty())
        m_strTemplatePath = defaults.m_strTemplatePath;
    m_strWebRoot = theApp.GetProfileString(section, QStringLiteral("Web Root"), defaults.m_strWebRoot);
    // For the "CGI" row, this->*v.member is m_strCGI and defaults.*v.member is its built-in value.
    for (const TextValue& v : kTemplateTexts)
        this->*v.member = theApp.GetProfileString(section, Name(v.name), defaults.*v.member);
    for (const NumberValue& v : kNumbers)
        this->*v.member = theApp.GetProfileInt(section, Name(v.name), defaults.*v.member);
    for (const NumberValue& v : kKeywordOptions)
        this->*v.member = theApp.GetProfileInt(section, Name(v.name), defaults.*v.member);
    // Has to follow the loops, since they overwrite the members with whatever numbers were stored.
    ClampSettings();
}

void CHTMLExport::WriteRegistry() const
{
    const QString section = Name(kSection);
    for (const TextValue& v : kTemplateTexts)
        theApp.WriteProfileString(section, Name(v.name), this->*v.member);
    for (const NumberValue& v : kNumbers)
        theApp.WriteProfileInt(section, Name(v.name), this->*v.member);
    theApp.WriteProfileString(section, QStringLiteral("Template Path"), m_strTemplatePath);
    theApp.WriteProfileString(section, QStringLiteral("Web Root"), m_strWebRoot);
    for (const NumberValue& v : kKeywordOptions)
        theApp.WriteProfileInt(section, Name(v.name), this->*v.member);
}

QString CHTMLExport::ShippedTemplateFolder()
{
    return platform::framework::ResourceManager::Instance().ResourceFolder() + QStringLiteral("/templates");
}

void CHTMLExport::InstallDefaultTemplates() const
{
    const QDir shipped(ShippedTemplateFolder());
    const QFileInfoList files = shipped.entryInfoList(QDir::Files, QDir::Name);
    // With nothing shipped it returns before mkpath, so no empty folder is created.
    if (files.isEmpty() || !QDir().mkpath(m_strTemplatePath))
        return;
    for (const QFileInfo& f : files) {
        // Plain joining, so the path must end with a separator: "C:/T/" and "a.htt" give
        // "C:/T/a.htt".
        const QString target = m_strTemplatePath + f.fileName();
        // A template the user has edited under a shipped name is kept; deleting it brings the
        // shipped one back at the next construction.
        if (!QFileInfo::exists(target))
            QFile::copy(f.filePath(), target);
    }
}
