// libFuzzer entry for the report template store: any stored values under a template's key,
// of any type, load into sane bound variables, and what was loaded saves and loads back the
// same. The input is split at zero bytes into the values, in the order of kNames; a value
// whose first byte is odd is stored as a number (the next four bytes), otherwise as text.

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "views/ReportTemplate.h"
#include "tests/document/SettingsScope.h"
#include "tests/views/ReportOwner.h"

#include "platform/registry/Store.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char* const kNames[] = {"_TITLE", "_HEADER", "_FOOTER", "_FONT", "_HEADER_LOC", "_FOOTER_LOC", "_TITLESIZE", "_COLSIZE",
                              "_HFSIZE", "_DATSIZE", "_PAPERSIZE", "_LMARGIN", "_TMARGIN", "_LINES", "_COLW", "_FIELDS"};

struct Fixture {
    QTemporaryDir dir;
    CKesDoc doc;
    kes::test::SettingsScope settings{dir.filePath(QStringLiteral("registry.conf"))};
    Fixture()
    {
        for (int i = 0; i < 20; ++i)
            doc.m_mainSet.m_columns.push_back(std::make_unique<CColumnInfo>());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture* fixture = new Fixture;
    platform::registry::Store& store = *theApp.m_hUserKey;
    const QString key = QStringLiteral("KES_REPORT_fuzz");
    {
        platform::registry::Store::Batch batch(store);
        store.DeleteKey({key});
        std::size_t at = 0;
        for (const char* name : kNames) {
            if (at >= size)
                break;
            const std::uint8_t* end = static_cast<const std::uint8_t*>(std::memchr(data + at, 0, size - at));
            const std::size_t length = end ? std::size_t(end - (data + at)) : size - at;
            const std::uint8_t* value = data + at;
            at += length + 1;
            if (length == 0)
                continue;
            if (value[0] & 1) {
                std::uint32_t number = 0;
                std::memcpy(&number, value + 1, std::min<std::size_t>(4, length - 1));
                store.SetNumber({key}, QString::fromLatin1(name), number);
            } else {
                store.SetText({key}, QString::fromLatin1(name), QString::fromUtf8(reinterpret_cast<const char*>(value + 1), qsizetype(length - 1)));
            }
        }
    }
    CReportTemplate t;
    kes::test::ReportOwner owner;
    owner.Bind(t, &fixture->doc);
    const int answer = t.LoadTemplate(QStringLiteral("fuzz"));
    if (answer != 1 && answer != 2)
        std::abort();
    if (owner.paperWidth < CReportTemplate::kMinPaperWidth || owner.paperWidth > CReportTemplate::kMaxPaperWidth)
        std::abort();
    for (int column : owner.columns)
        if (column < -1 || column > 0x7FFF)
            std::abort();
    if (t.SaveTemplate(QStringLiteral("fuzz")) != 1)
        std::abort();
    const kes::test::ReportOwner saved = owner;
    if (!saved.columns.empty() && (t.LoadTemplate(QStringLiteral("fuzz")) != 1 || !(owner == saved)))
        std::abort();
    return 0;
}
