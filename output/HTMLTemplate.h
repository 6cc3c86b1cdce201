#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Template kinds, by the kind scan.
constexpr int TEMPLATE_NONE = 0;        // the file does not open
constexpr int TEMPLATE_THUMBNAIL = 1;
constexpr int TEMPLATE_INFOSHEET = 2;
constexpr int TEMPLATE_SEARCH = 3;
constexpr int TEMPLATE_LARGEIMAGE = 4;

// Node kinds: 0 text, 1..19 the blocks of the marker tables, 20 the root.
constexpr int NODE_TEXT = 0;
constexpr int NODE_TABLE = 1, NODE_ROW = 2, NODE_CELL = 3, NODE_MAVLET = 4, NODE_SINGLEPAGE = 5,
              NODE_FIRSTPAGE = 6, NODE_MIDDLEPAGE = 7, NODE_LASTPAGE = 8, NODE_INFOSHEET = 9,
              NODE_LARGEIMAGE = 10, NODE_EDITLINE = 11, NODE_LISTBOX = 12, NODE_KEYTABLE = 13,
              NODE_KEYWORDS = 14, NODE_SEARCH = 15, NODE_KINDTAG = 16, NODE_MAVFORM = 17,
              NODE_MAVFORMEND = 18, NODE_LINKNONE = 19;
constexpr int NODE_ROOT = 20;

// One node of a parsed template: a piece of a template line (kind 0) or a block with its
// children in order (kinds 1..20). A node owns its children.
class CTemplateNode {
public:
    explicit CTemplateNode(int kind, QString text = QString()) : m_nKind(kind), m_strText(std::move(text)) {}

    int m_nKind;                                           // NODE_*
    QString m_strText;                                     // text nodes: the piece, no line end
    std::vector<std::unique_ptr<CTemplateNode>> m_children;  // blocks and the root

    // A one-line picture of the tree for tests and diagnostics: R[T"A" 2[T"B"] T"C"].
    QString Dump() const;
};

// The lines of a template file as read: UTF-8, each without its "\n" or "\r\n".
class CTemplateLines {
public:
    explicit CTemplateLines(const QByteArray& text) : m_text(text) {}
    bool Next(QString& line);  // false at the end

private:
    QByteArray m_text;
    qsizetype m_pos = 0;
};

// The kind of a template's text: the first line that holds one of the kind markers decides;
// a text without one is an old Info Sheet template. `declared` is set when a KES.KIND META
// tag gave the kind (the current dialect).
int ScanTemplateKind(const QByteArray& text, bool& declared);

// ASCII upper case, whatever the locale: markers are matched on this form of a line, so that
// every character keeps its place.
QString AsciiUpper(const QString& text);

// One parsed template file.
//
// Invariants: m_dependents and m_destinations have the same length; an empty destination is
// the site folder. Blocks nest at most kMaxDepth deep: deeper start markers stay text.
class CHTMLTemplate {
public:
    CHTMLTemplate();

    // Opens, classifies and parses the file. False when it does not open (or is larger than
    // kMaxFileBytes); the caller reports it.
    bool Load(const QString& path);
    // The same on a file's bytes.
    void LoadText(const QByteArray& text);
    // Parses lines into `parent` until `endMarker` (upper case; empty for the root) or the end.
    void Parse(CTemplateLines& file, QString& line, CTemplateNode& parent, const QString& endMarker, int depth = 0);

    QStringList m_dependents;          // files declared by dependent tags, in order
    QStringList m_destinations;        // the folder each is copied to; empty: the site folder
    CTemplateNode m_root;              // kind NODE_ROOT
    bool m_bCurrent = false;           // declares its kind with a KES.KIND META tag
    int m_nTableWidth = 0;             // KES.TABLEWIDTH; 0 when not declared
    int m_nTableHeight = 0;            // KES.TABLEHEIGHT

    static constexpr int kMaxDepth = 64;
    static constexpr qint64 kMaxFileBytes = 16 << 20;
};
