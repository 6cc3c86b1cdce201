/*
 * Holds the current language bundle and answers lookups for strings, menus, accelerators and
 * dialogs from it. LoadLanguageBundle picks the bundle and the matching Qt translation; each
 * lookup then asks LanguageSource, which yields null while the program's own resources are
 * selected. ProgramResourceScope makes that selection for the length of a block. Pictures and data
 * of the program come from Qt resource paths and do not depend on the selection.
 */
#include "ResourceManager.h"

#include "LanguageBundle.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

namespace platform::framework {

ResourceManager::ResourceManager() = default;
ResourceManager::~ResourceManager() = default;

ResourceManager& ResourceManager::Instance()
{
    static ResourceManager manager;
    return manager;
}

QString ResourceManager::LanguageName(int language)
{
    switch (language) {
    case 1: return QStringLiteral("French");
    case 2: return QStringLiteral("German");
    case 3: return QStringLiteral("Italian");
    case 4: return QStringLiteral("Spanish");
    default: return QStringLiteral("English");
    }
}

QString ResourceManager::BundlePath(int language, const QString& resourceFolder)
{
    return QDir(resourceFolder).absoluteFilePath(QStringLiteral("lang/kes%1.rcc").arg(LanguageName(language)));
}

int ResourceManager::LoadLanguageBundle(int language, const QString& resourceFolder)
{
    m_strLoadError.clear();
    // Anything outside 1 to 4 counts as English, so 7 becomes 0.
    const int wanted = (language >= 1 && language <= 4) ? language : 0;
    std::vector<int> order{wanted};
    if (wanted != 0)
        order.push_back(0);
    // English is the fallback for the other languages. The return value is the language really
    // loaded: asking for 2 can answer 0, or -1 when both files fail.
    for (int candidate : order) {
        QString error;
        auto bundle = LanguageBundle::LoadFile(BundlePath(candidate, resourceFolder), &error);
        if (!bundle) {
            // Errors add up, one per line, so the first failure stays readable even when the
            // fallback loads.
            m_strLoadError += (m_strLoadError.isEmpty() ? QString() : QStringLiteral("\n")) + error;
            continue;
        }
        m_bundle = bundle.get();
        // Bundles are added here and not dropped on a language change, because pages and other
        // callers hold bare pointers to templates inside them.
        m_loaded.push_back(std::move(bundle));
        m_nLanguage = candidate;
        m_source = ResourceSource::Language;
        InstallQtTranslation(candidate);
        return candidate;
    }
    m_bundle = nullptr;
    m_nLanguage = -1;
    m_source = ResourceSource::Program;
    return -1;
}

void ResourceManager::InstallQtTranslation(int language)
{
    if (!QCoreApplication::instance())
        return;
    if (m_qtTranslation) {
        QCoreApplication::removeTranslator(m_qtTranslation.get());
        m_qtTranslation.reset();
    }
    static const char* const kCodes[] = {nullptr, "fr", "de", "it", "es"};
    // English needs no translator, as Qt's built-in texts are English; returning here also keeps
    // the null code from being used.
    if (language < 1 || language > 4)
        return;
    auto translator = std::make_unique<QTranslator>();
    // Qt does not own an installed translator, so the member must keep it alive. If loading or
    // installing fails, the local pointer deletes it.
    if (translator->load(QStringLiteral("qtbase_") + QLatin1String(kCodes[language]),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get()))
        m_qtTranslation = std::move(translator);
}

void ResourceManager::UseSource(ResourceSource source)
{
    // Without a bundle the request is ignored, so Language is not selected with nothing behind it,
    // even when a ProgramResourceScope restores it after a failed load.
    if (source == ResourceSource::Language && !m_bundle)
        return;
    m_source = source;
}

const LanguageBundle* ResourceManager::LanguageSource() const
{
    return m_source == ResourceSource::Language ? m_bundle : nullptr;
}

QString ResourceManager::String(unsigned id) const
{
    const LanguageBundle* b = LanguageSource();
    return b ? b->String(id) : QString();
}

bool ResourceManager::HasString(unsigned id) const
{
    const LanguageBundle* b = LanguageSource();
    return b && b->HasString(id);
}

const MenuTemplate* ResourceManager::Menu(unsigned id) const
{
    const LanguageBundle* b = LanguageSource();
    return b ? b->Menu(id) : nullptr;
}

const AcceleratorTable* ResourceManager::Accelerators(unsigned id) const
{
    const LanguageBundle* b = LanguageSource();
    return b ? b->Accelerators(id) : nullptr;
}

const DialogTemplate* ResourceManager::Dialog(unsigned id) const
{
    const LanguageBundle* b = LanguageSource();
    return b ? b->Dialog(id) : nullptr;
}

QString ResourceManager::ProgramResourcePath(const QString& name)
{
    return QStringLiteral(":/kes/program/") + name;
}

QPixmap ResourceManager::ProgramPixmap(const QString& name)
{
    return QPixmap(ProgramResourcePath(name));
}

QIcon ResourceManager::ProgramIcon(const QString& name)
{
    return QIcon(ProgramResourcePath(name));
}

QCursor ResourceManager::ProgramCursor(const QString& name, int hotX, int hotY)
{
    const QPixmap picture = ProgramPixmap(name);
    // A missing picture gives the default cursor.
    if (picture.isNull())
        return QCursor();
    return QCursor(picture, hotX, hotY);
}

QByteArray ResourceManager::ProgramData(const QString& name)
{
    QFile f(ProgramResourcePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QString ResourceManager::ResourceFolder() const
{
    // An explicitly set folder wins over the "resources" folder beside the executable.
    if (!m_strResourceFolder.isEmpty())
        return m_strResourceFolder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
}

ProgramResourceScope::ProgramResourceScope() : m_previous(ResourceManager::Instance().CurrentSource())
{
    ResourceManager::Instance().UseSource(ResourceSource::Program);
}

ProgramResourceScope::~ProgramResourceScope()
{
    // Restores what was selected before, not simply Language, so scopes can nest: an inner one
    // puts back Program and the outer one the original source.
    ResourceManager::Instance().UseSource(m_previous);
}

}  // namespace platform::framework
