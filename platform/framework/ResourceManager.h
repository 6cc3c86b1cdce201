#pragma once

#include <QString>

#include <memory>
#include <vector>

class QByteArray;
class QCursor;
class QIcon;
class QPixmap;
class QTranslator;

namespace platform::framework {

class LanguageBundle;
struct AcceleratorTable;
struct DialogTemplate;
struct MenuTemplate;

// Where dialogs, menus, accelerators and strings are looked up: the language bundle, or the
// program's own resources (which hold none of them).
enum class ResourceSource { Language, Program };

// The process's resources: the language bundle and the program's own resources (bitmaps,
// icons, cursors and data under ":/kes/program/"). Bundles are loaded by absolute path from
// the resource folder, never through a search path.
//
// Invariants: the current source is Program while no bundle is loaded; every bundle loaded
// stays in memory for the life of the process (templates handed out stay valid), and the
// last one loaded is the language source.
class ResourceManager {
public:
    static ResourceManager& Instance();

    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Loads the bundle of a language number: 1 French, 2 German, 3 Italian, 4 Spanish, any
    // other English. When that bundle is missing or faulty English is loaded instead. Returns
    // the number of the language loaded (0 for English), or -1 when none could be: then
    // lookups find nothing. On success the language becomes the current source, and Qt's own
    // texts (its file dialog, the edit boxes' context menus) follow the language where the
    // system has Qt's translation of it.
    int LoadLanguageBundle(int language, const QString& resourceFolder);
    int LoadLanguageBundle(int language) { return LoadLanguageBundle(language, ResourceFolder()); }

    static QString LanguageName(int language);             // "English", "French", ...
    static QString BundlePath(int language, const QString& resourceFolder);  // <folder>/lang/kes<Name>.rcc

    const LanguageBundle* Bundle() const { return m_bundle; }  // null when none is loaded
    int Language() const { return m_nLanguage; }                // -1 when none is loaded
    QString LastLoadError() const { return m_strLoadError; }    // why bundles were refused

    // Switches the source; Language has no effect while no bundle is loaded.
    void UseSource(ResourceSource source);
    ResourceSource CurrentSource() const { return m_source; }

    // Lookups in the current source: empty or null when absent.
    QString String(unsigned id) const;
    bool HasString(unsigned id) const;
    const MenuTemplate* Menu(unsigned id) const;
    const AcceleratorTable* Accelerators(unsigned id) const;
    const DialogTemplate* Dialog(unsigned id) const;

    // The program's own resources, by name below ":/kes/program/" ("bitmaps/about.png"). These
    // do not depend on the current source.
    static QString ProgramResourcePath(const QString& name);
    static QPixmap ProgramPixmap(const QString& name);
    static QIcon ProgramIcon(const QString& name);
    // A cursor from a picture; the hot spot defaults to the picture's centre.
    static QCursor ProgramCursor(const QString& name, int hotX = -1, int hotY = -1);
    static QByteArray ProgramData(const QString& name);

    // The folder "resources" beside the running program, unless set.
    QString ResourceFolder() const;
    void SetResourceFolder(const QString& folder) { m_strResourceFolder = folder; }

private:
    ResourceManager();
    ~ResourceManager();

    const LanguageBundle* LanguageSource() const;
    void InstallQtTranslation(int language);

    std::vector<std::unique_ptr<LanguageBundle>> m_loaded;  // every bundle ever loaded
    const LanguageBundle* m_bundle = nullptr;              // the language source, one of m_loaded
    int m_nLanguage = -1;
    ResourceSource m_source = ResourceSource::Program;
    QString m_strResourceFolder;                           // empty: beside the program
    QString m_strLoadError;
    std::unique_ptr<QTranslator> m_qtTranslation;          // Qt's texts in the loaded language
};

// Makes the program's resources current for its lifetime and restores the source before it.
class ProgramResourceScope {
public:
    ProgramResourceScope();
    ~ProgramResourceScope();
    ProgramResourceScope(const ProgramResourceScope&) = delete;
    ProgramResourceScope& operator=(const ProgramResourceScope&) = delete;

private:
    ResourceSource m_previous;
};

}  // namespace platform::framework
