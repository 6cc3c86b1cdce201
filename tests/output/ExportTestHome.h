#pragma once

#include "tests/app/AppTestHome.h"

#include "output/HTMLExport.h"

// The application object with a private home for the web export: settings, log and the
// template folder ($XDG_DATA_HOME) in a temporary folder, the build's resources and strings.
class ExportTestHome : public AppTestHome {
protected:
    void SetUp() override
    {
        AppTestHome::SetUp();
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR));
        theApp.OpenProgramKeys(QString(), true);
    }
    QString TemplateFolder() const { return m_home.filePath("data") + QStringLiteral("/kestrela/Templates/"); }
};
