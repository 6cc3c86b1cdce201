/*
 * Turns a tree of template nodes into Qt widgets and layouts inside a host widget, and keeps the
 * index by which they are found later. Build starts a recursion in which BuildLayout, AddToLayout
 * and BuildControl call one another down the tree. Controls pass through Register, which applies
 * the common properties, records the widget in creation order and by id, and sorts radio buttons
 * into groups. Mnemonic labels are linked last, since they point at controls created after them.
 * The remaining methods look controls up, swap one for another, or read and write text according
 * to the widget's type.
 */
#include "DialogBuilder.h"

#include "LanguageBundle.h"
#include "ResourceManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace platform::framework {

namespace {

// The id is stored on the widget as a dynamic property, so ControlIdOf can tell it from the widget
// alone, without a builder.
constexpr char kControlIdProperty[] = "kesControlId";

// Takes one word, so an item is aligned along one axis, or along both with "center". A missing or
// unknown word gives no alignment, and the item then fills the space of its cell.
Qt::Alignment AlignmentOf(const ControlTemplate& node)
{
    const QString a = node.Text(QStringLiteral("align"));
    if (a == QLatin1String("left"))
        return Qt::AlignLeft;
    if (a == QLatin1String("right"))
        return Qt::AlignRight;
    if (a == QLatin1String("center"))
        return Qt::AlignCenter;
    if (a == QLatin1String("top"))
        return Qt::AlignTop;
    if (a == QLatin1String("bottom"))
        return Qt::AlignBottom;
    return {};
}

// True when the text has a mnemonic: an '&' before a character other than '&'.
bool HasMnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return true;
        // Skips the second '&' of a pair, which would otherwise be taken for a mnemonic with the
        // character after it. "R && D" has none, while "Save && E&xit" has one at the x.
        ++i;
    }
    return false;
}

// A stretch or a spacing as a grid or form item.
QSpacerItem* FillerItem(const ControlTemplate& item)
{
    // Grids and forms have no single direction like a box, so a spacing is fixed in both
    // directions and a stretch expands in both.
    if (item.type == ControlType::Spacing) {
        const int size = item.Int(QStringLiteral("size"));
        return new QSpacerItem(size, size, QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    return new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace

// Builds the template's controls into a host that has no layout yet. A repeated id does not stop
// the build: all the widgets are created, the first one keeps the id, and the result is false.
// When the host is refused, the builder's state is left untouched.
bool DialogBuilder::Build(const DialogTemplate& tmpl, QWidget* host)
{
    if (!host || host->layout()) {
        qWarning("dialog template %u: the host widget already has a layout", tmpl.id);
        return false;
    }
    // Set before the recursion, because radio groups created on the way down take the host as
    // their parent.
    m_pHost = host;
    // Only the address is kept, so the template must live as long as Template() may be used.
    m_pTemplate = &tmpl;
    if (QLayout* root = BuildLayout(tmpl.layout, host))
        host->setLayout(root);
    // Needs the complete sequence of widgets, since a label is linked to a control that comes
    // after it.
    SetMnemonicBuddies();
    if (m_bDuplicate)
        qWarning("dialog template %u repeats a control id", tmpl.id);
    return !m_bDuplicate;
}

// Creates the layout for a node and fills it from the node's children. The layout is returned
// without an owner, and the caller attaches it to a widget or to an outer layout. Layouts do not
// parent widgets in Qt, so `container`, the widget that will carry the layout, is passed down as
// the parent of the controls. Returns null for a node that is not a layout.
QLayout* DialogBuilder::BuildLayout(const ControlTemplate& node, QWidget* container)
{
    QLayout* layout = nullptr;
    switch (node.type) {
    case ControlType::VBox:
        layout = new QVBoxLayout;
        break;
    case ControlType::HBox:
        layout = new QHBoxLayout;
        break;
    case ControlType::Buttons: {
        auto* row = new QHBoxLayout;
        // The stretch comes before the buttons and takes the spare width, which pushes them
        // together at the far end of the row.
        row->addStretch(1);
        layout = row;
        break;
    }
    case ControlType::Grid: {
        auto* grid = new QGridLayout;
        // List positions are column numbers: [0, 1] leaves column 0 at its natural width and gives
        // the spare width to column 1.
        const QVariantList columns = node.properties.value(QStringLiteral("columnStretch")).toList();
        for (int i = 0; i < columns.size(); ++i)
            grid->setColumnStretch(i, columns[i].toInt());
        const QVariantList rows = node.properties.value(QStringLiteral("rowStretch")).toList();
        for (int i = 0; i < rows.size(); ++i)
            grid->setRowStretch(i, rows[i].toInt());
        layout = grid;
        break;
    }
    case ControlType::Form:
        layout = new QFormLayout;
        break;
    default:
        qWarning("dialog template: a %s node is not a layout", qPrintable(ControlTypeName(node.type)));
        return nullptr;
    }
    if (node.Has(QStringLiteral("margins"))) {
        // The order is left, top, right, bottom. A list that does not have exactly four entries is
        // ignored, and the style's margins stay.
        const QVariantList m = node.properties.value(QStringLiteral("margins")).toList();
        if (m.size() == 4)
            layout->setContentsMargins(m[0].toInt(), m[1].toInt(), m[2].toInt(), m[3].toInt());
    }
    if (node.Has(QStringLiteral("spacing")))
        layout->setSpacing(node.Int(QStringLiteral("spacing")));
    for (const ControlTemplate& item : node.children)
        AddToLayout(layout, item, container);
    return layout;
}

// Adds one child to a layout by the layout's actual Qt class: grids place it by cell, forms by
// row, boxes in sequence. A nested layout is built with the same `container`, so its controls
// become children of the same widget as those around it.
void DialogBuilder::AddToLayout(QLayout* layout, const ControlTemplate& item, QWidget* container)
{
    const bool filler = item.type == ControlType::Stretch || item.type == ControlType::Spacing;
    const Qt::Alignment align = AlignmentOf(item);

    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        const int row = item.Int(QStringLiteral("row"));
        const int column = item.Int(QStringLiteral("column"));
        // Spans default to a single cell. Row 1, column 0 with a column span of 2 covers the first
        // two columns of the second row.
        const int rows = item.Int(QStringLiteral("rowSpan"), 1);
        const int columns = item.Int(QStringLiteral("columnSpan"), 1);
        if (filler)
            grid->addItem(FillerItem(item), row, column, rows, columns);
        else if (IsLayoutType(item.type))
            grid->addLayout(BuildLayout(item, container), row, column, rows, columns, align);
        else
            grid->addWidget(BuildControl(item, container), row, column, rows, columns, align);
        return;
    }

    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        if (filler) {
            form->addItem(FillerItem(item));
            return;
        }
        QLabel* label = nullptr;
        if (item.Has(QStringLiteral("label"))) {
            label = new QLabel(item.Text(QStringLiteral("label")), container);
            // The label of a row is a property of the field, not a node of its own, so a small
            // node is made up to register it. With labelId it can be found like any control; with
            // the default of -1 it stays out of the id index but still takes its place in the
            // sequence, just before its field.
            ControlTemplate labelNode;
            labelNode.type = ControlType::Label;
            labelNode.id = item.Int(QStringLiteral("labelId"), -1);
            Register(labelNode, label);
        }
        // A row that holds a layout has no single field to link. If its label has a mnemonic,
        // SetMnemonicBuddies later gives it the next control that takes the focus, normally the
        // first one in that layout.
        if (IsLayoutType(item.type)) {
            QLayout* inner = BuildLayout(item, container);
            label ? form->addRow(label, inner) : form->addRow(inner);
        } else {
            QWidget* field = BuildControl(item, container);
            // A field that cannot take the focus is no use as a buddy, so the label is left for
            // SetMnemonicBuddies to link.
            if (label && field->focusPolicy() != Qt::NoFocus)
                label->setBuddy(field);
            label ? form->addRow(label, field) : form->addRow(field);
        }
        return;
    }

    auto* box = qobject_cast<QBoxLayout*>(layout);
    if (!box)
        return;
    if (item.type == ControlType::Stretch) {
        box->addStretch(item.Int(QStringLiteral("factor"), 1));
    } else if (item.type == ControlType::Spacing) {
        box->addSpacing(item.Int(QStringLiteral("size")));
    } else if (IsLayoutType(item.type)) {
        QLayout* inner = BuildLayout(item, container);
        box->addLayout(inner, item.Int(QStringLiteral("stretch")));
        // QBoxLayout::addLayout takes no alignment, and setAlignment works only on an item already
        // in the layout, hence the separate call after adding.
        if (align)
            box->setAlignment(inner, align);
    } else {
        box->addWidget(BuildControl(item, container), item.Int(QStringLiteral("stretch")), align);
    }
}

// Creates the widget for a node, registers it and returns it; the result is never null. Simple
// controls leave the switch and are registered at the end. Group boxes, tabs and frames register
// themselves before building their contents and return early, so they precede their children in
// m_sequence and are not registered twice.
QWidget* DialogBuilder::BuildControl(const ControlTemplate& node, QWidget* container)
{
    QWidget* widget = nullptr;
    // A container has one layout, so only its first child is used, and that child must be a layout
    // node.
    auto layoutInto = [this, &node](QWidget* owner) {
        if (!node.children.empty())
            if (QLayout* inner = BuildLayout(node.children.front(), owner))
                owner->setLayout(inner);
    };
    switch (node.type) {
    case ControlType::Label: {
        auto* label = new QLabel(node.text, container);
        label->setWordWrap(node.Flag(QStringLiteral("wrap")));
        widget = label;
        break;
    }
    case ControlType::Edit: {
        auto* edit = new QLineEdit(node.text, container);
        edit->setReadOnly(node.Flag(QStringLiteral("readonly")));
        if (node.Flag(QStringLiteral("password")))
            edit->setEchoMode(QLineEdit::Password);
        if (node.Has(QStringLiteral("maxLength")))
            edit->setMaxLength(node.Int(QStringLiteral("maxLength")));
        // The validator restricts typing to digits and also lets the field be empty. It does not
        // check text set by code. The edit owns it and deletes it.
        if (node.Flag(QStringLiteral("number")))
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        widget = edit;
        break;
    }
    case ControlType::MultilineEdit: {
        const bool wrap = node.Flag(QStringLiteral("wrap"), true);
        if (node.Flag(QStringLiteral("rich"))) {
            auto* edit = new QTextEdit(container);
            edit->setPlainText(node.text);
            edit->setReadOnly(node.Flag(QStringLiteral("readonly")));
            edit->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
            widget = edit;
        } else {
            auto* edit = new QPlainTextEdit(node.text, container);
            edit->setReadOnly(node.Flag(QStringLiteral("readonly")));
            edit->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            widget = edit;
        }
        break;
    }
    case ControlType::PushButton: {
        auto* button = new QPushButton(node.text, container);
        button->setDefault(node.Flag(QStringLiteral("default")));
        widget = button;
        break;
    }
    case ControlType::CheckBox: {
        auto* check = new QCheckBox(node.text, container);
        check->setTristate(node.Flag(QStringLiteral("tristate")));
        widget = check;
        break;
    }
    case ControlType::RadioButton:
        widget = new QRadioButton(node.text, container);
        break;
    case ControlType::GroupBox: {
        auto* group = new QGroupBox(node.text, container);
        // Registered before its contents, so that a "group" flag on the box closes the open radio
        // group before the radio buttons inside it are joined.
        Register(node, group);
        layoutInto(group);
        return group;
    }
    case ControlType::ComboBox: {
        auto* combo = new QComboBox(container);
        combo->setEditable(node.Flag(QStringLiteral("editable")));
        combo->addItems(node.List(QStringLiteral("items")));
        // Like a fresh list control: nothing chosen until code or data exchange chooses.
        combo->setCurrentIndex(-1);
        widget = combo;
        break;
    }
    case ControlType::ListBox: {
        auto* list = new QListWidget(container);
        list->addItems(node.List(QStringLiteral("items")));
        const QString mode = node.Text(QStringLiteral("selection"));
        list->setSelectionMode(mode == QLatin1String("multi")      ? QAbstractItemView::MultiSelection
                               : mode == QLatin1String("extended") ? QAbstractItemView::ExtendedSelection
                               : mode == QLatin1String("none")     ? QAbstractItemView::NoSelection
                                                                   : QAbstractItemView::SingleSelection);
        widget = list;
        break;
    }
    case ControlType::Slider: {
        const bool vertical = node.Text(QStringLiteral("orientation")) == QLatin1String("vertical");
        auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, container);
        // The range goes first because setValue clamps to the current range. With a minimum of 100
        // and a maximum of 200, a value of 150 set earlier would be cut to 99, the default
        // maximum. Without a value the slider starts at its minimum.
        slider->setRange(node.Int(QStringLiteral("min"), 0), node.Int(QStringLiteral("max"), 99));
        slider->setValue(node.Int(QStringLiteral("value"), slider->minimum()));
        if (const int tick = node.Int(QStringLiteral("tickInterval")); tick > 0) {
            slider->setTickPosition(QSlider::TicksBelow);
            slider->setTickInterval(tick);
        }
        if (node.Has(QStringLiteral("pageStep")))
            slider->setPageStep(node.Int(QStringLiteral("pageStep")));
        widget = slider;
        break;
    }
    case ControlType::Progress: {
        auto* bar = new QProgressBar(container);
        // As with the slider, the range precedes the value, and a missing value means the minimum.
        bar->setRange(node.Int(QStringLiteral("min"), 0), node.Int(QStringLiteral("max"), 100));
        bar->setValue(node.Int(QStringLiteral("value"), bar->minimum()));
        bar->setTextVisible(node.Flag(QStringLiteral("textVisible")));
        widget = bar;
        break;
    }
    case ControlType::SpinBox: {
        auto* spin = new QSpinBox(container);
        // The range must be set before the value here too: the spin box clamps what it is given.
        spin->setRange(node.Int(QStringLiteral("min"), 0), node.Int(QStringLiteral("max"), 99));
        spin->setValue(node.Int(QStringLiteral("value"), spin->minimum()));
        spin->setSingleStep(node.Int(QStringLiteral("step"), 1));
        widget = spin;
        break;
    }
    case ControlType::Tree: {
        auto* tree = new QTreeWidget(container);
        const QStringList columns = node.List(QStringLiteral("columns"));
        // A tree without column titles still needs one column to show its items; its header is
        // hidden, as it would have nothing to say.
        tree->setColumnCount(columns.isEmpty() ? 1 : columns.size());
        if (!columns.isEmpty())
            tree->setHeaderLabels(columns);
        tree->setHeaderHidden(columns.isEmpty() || node.Flag(QStringLiteral("headerHidden")));
        widget = tree;
        break;
    }
    case ControlType::Tabs: {
        auto* tabs = new QTabWidget(container);
        Register(node, tabs);
        // A page node supplies only its title and its first child as the layout. The page widget
        // is not registered, so it cannot be found by id; the controls on it can.
        for (const ControlTemplate& page : node.children) {
            auto* pageWidget = new QWidget(tabs);
            if (!page.children.empty())
                if (QLayout* inner = BuildLayout(page.children.front(), pageWidget))
                    pageWidget->setLayout(inner);
            tabs->addTab(pageWidget, page.text);
        }
        return tabs;
    }
    case ControlType::Picture: {
        auto* picture = new QLabel(container);
        picture->setPixmap(ResourceManager::ProgramPixmap(node.Text(QStringLiteral("image"))));
        picture->setScaledContents(node.Flag(QStringLiteral("scaled")));
        widget = picture;
        break;
    }
    case ControlType::Frame: {
        auto* frame = new QFrame(container);
        const QString shape = node.Text(QStringLiteral("shape"));
        frame->setFrameShape(shape == QLatin1String("box")      ? QFrame::Box
                             : shape == QLatin1String("panel")  ? QFrame::Panel
                             : shape == QLatin1String("styled") ? QFrame::StyledPanel
                                                                : QFrame::NoFrame);
        const QString shadow = node.Text(QStringLiteral("shadow"));
        frame->setFrameShadow(shadow == QLatin1String("raised")   ? QFrame::Raised
                              : shadow == QLatin1String("sunken") ? QFrame::Sunken
                                                                  : QFrame::Plain);
        Register(node, frame);
        layoutInto(frame);
        return frame;
    }
    case ControlType::HLine: {
        auto* line = new QFrame(container);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        widget = line;
        break;
    }
    case ControlType::Custom: {
        // An empty widget that carries the class name in its object name and in a property. Code
        // that knows the class can put the real widget in its place with ReplaceControl, under the
        // same id.
        widget = new QWidget(container);
        widget->setObjectName(node.Text(QStringLiteral("class")));
        widget->setProperty("kesClass", node.Text(QStringLiteral("class")));
        break;
    }
    // An unexpected node still yields an empty widget, because callers add the result to a layout
    // without checking it.
    default:
        qWarning("dialog template: a %s node is not a control", qPrintable(ControlTypeName(node.type)));
        widget = new QWidget(container);
        break;
    }
    Register(node, widget);
    return widget;
}

// Does what is common to all kinds of control: applies the shared properties, appends the widget
// to m_sequence, offers it to the radio groups and indexes it by id. Ids of 0 or below mean that
// the control has none, so such a widget is in the sequence but not in m_controls or m_order.
void DialogBuilder::Register(const ControlTemplate& node, QWidget* widget)
{
    widget->setProperty(kControlIdProperty, node.id);
    if (node.Has(QStringLiteral("enabled")))
        widget->setEnabled(node.Flag(QStringLiteral("enabled")));
    // Only hiding needs a call, since a child that was not hidden appears together with its
    // parent.
    if (node.Has(QStringLiteral("visible")) && !node.Flag(QStringLiteral("visible")))
        widget->setVisible(false);
    if (node.Has(QStringLiteral("tooltip")))
        widget->setToolTip(node.Text(QStringLiteral("tooltip")));
    if (node.Has(QStringLiteral("minWidth")))
        widget->setMinimumWidth(node.Int(QStringLiteral("minWidth")));
    if (node.Has(QStringLiteral("minHeight")))
        widget->setMinimumHeight(node.Int(QStringLiteral("minHeight")));
    if (node.Has(QStringLiteral("maxWidth")))
        widget->setMaximumWidth(node.Int(QStringLiteral("maxWidth")));
    if (node.Has(QStringLiteral("maxHeight")))
        widget->setMaximumHeight(node.Int(QStringLiteral("maxHeight")));
    // A name already given is kept, such as the class name of a custom control. Otherwise id 12
    // gives "control12".
    if (widget->objectName().isEmpty() && node.id > 0)
        widget->setObjectName(QStringLiteral("control%1").arg(node.id));
    // Widgets without an id are recorded too, since a label often has none and still needs its
    // buddy.
    m_sequence.push_back(widget);
    JoinRadioGroup(node, widget);
    if (node.id <= 0)
        return;
    // emplace does not overwrite, so the first control keeps a repeated id. The later widget stays
    // in the window but cannot be looked up, and Build reports the repeat.
    if (!m_controls.emplace(node.id, widget).second) {
        m_bDuplicate = true;
        return;
    }
    m_order.push_back(node.id);
}

// Groups radio buttons by their order in the template. A "group" flag on a radio button starts a
// new group; on another control it closes the open one, so that the next radio button starts
// afresh. Radios 10 (flagged) and 11, then a flagged label, then radio 12 give the groups {10, 11}
// and {12}. A QButtonGroup is used because Qt's automatic exclusion goes by parent widget and
// would join all three.
void DialogBuilder::JoinRadioGroup(const ControlTemplate& node, QWidget* widget)
{
    const bool startsGroup = node.Flag(QStringLiteral("group"));
    auto* radio = qobject_cast<QRadioButton*>(widget);
    if (!radio) {
        if (startsGroup)
            m_pOpenGroup = nullptr;
        return;
    }
    if (startsGroup || !m_pOpenGroup) {
        m_pOpenGroup = new QButtonGroup(m_pHost);
        m_pOpenGroup->setExclusive(true);
        m_radioGroups.emplace_back();
    }
    m_pOpenGroup->addButton(radio);
    // A radio button without an id takes part in the exclusion but has no place in the list, so it
    // does not count in the positions that data exchange works with.
    if (node.id > 0) {
        m_radioGroups.back().push_back(node.id);
        m_radioGroupOf.emplace(node.id, m_pOpenGroup);
    }
}

// A label's mnemonic focuses the next control of the template that takes the focus, so a
// label before a field needs no explicit link. Labels of form rows already have their field.
void DialogBuilder::SetMnemonicBuddies()
{
    for (size_t i = 0; i < m_sequence.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(m_sequence[i]);
        if (!label || label->buddy() || !HasMnemonic(label->text()))
            continue;
        // Searches forward in creation order and passes over widgets that take no focus, such as
        // other labels. For "&Name:" followed by an edit, Alt+N goes to that edit. If nothing
        // suitable follows, the label stays without a buddy.
        for (size_t j = i + 1; j < m_sequence.size(); ++j) {
            if (m_sequence[j]->focusPolicy() != Qt::NoFocus) {
                label->setBuddy(m_sequence[j]);
                break;
            }
        }
    }
}

QWidget* DialogBuilder::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QObject* DialogBuilder::ControlObject(int id) const
{
    return Control(id);
}

// A group is known by its first listed id only. For the group {10, 11, 12}, 10 returns all three
// ids, while 11 returns an empty list.
std::vector<int> DialogBuilder::RadioGroup(int firstId) const
{
    for (const std::vector<int>& group : m_radioGroups)
        if (!group.empty() && group.front() == firstId)
            return group;
    return {};
}

// Unlike RadioGroup, this accepts the id of any button in the group, not just the first. Null
// means that the id belongs to no radio button.
QButtonGroup* DialogBuilder::RadioGroupOf(int radioId) const
{
    const auto it = m_radioGroupOf.find(radioId);
    return it == m_radioGroupOf.end() ? nullptr : it->second;
}

// Puts `widget` in the place of the control with this id and takes ownership of it in every case:
// it is deleted when the id is unknown. On success the old control is deleted, so pointers to it
// held elsewhere become invalid, and the new widget is returned.
QWidget* DialogBuilder::ReplaceControl(int id, QWidget* widget)
{
    QWidget* old = Control(id);
    if (!old || !widget) {
        delete widget;
        return nullptr;
    }
    QWidget* container = old->parentWidget();
    QLayout* layout = container ? container->layout() : nullptr;
    if (layout) {
        // replaceWidget hands back the layout item of the old widget, which the caller must
        // delete. It returns null when the old widget is not in this layout; the new one then gets
        // the parent but no place in the layout.
        if (QLayoutItem* item = layout->replaceWidget(old, widget))
            delete item;
        else
            widget->setParent(container);
    } else {
        widget->setParent(container);
        // Without a layout nothing would position the new widget, so it takes over the old one's
        // rectangle.
        widget->setGeometry(old->geometry());
    }
    widget->setProperty(kControlIdProperty, id);
    // A name or tooltip that the new widget brings along is kept; the old one's only fills a gap.
    // The enabled state is taken over regardless.
    if (widget->objectName().isEmpty())
        widget->setObjectName(old->objectName());
    widget->setEnabled(old->isEnabled());
    if (old->isHidden())
        widget->setVisible(false);
    if (widget->toolTip().isEmpty())
        widget->setToolTip(old->toolTip());
    // Both the buddies of labels and the entry in the sequence must move to the new widget before
    // the old one is deleted, or m_sequence would hold a dangling pointer. m_order needs no
    // change, as the id stays the same.
    for (QWidget*& w : m_sequence) {
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy() == old)
            label->setBuddy(widget);
        if (w == old)
            w = widget;
    }
    m_controls[id] = widget;
    delete old;
    return widget;
}

// Looks at the widget itself and not at its parents, so the inner line edit of an editable combo
// box gives -1, as does null.
int DialogBuilder::ControlIdOf(const QWidget* widget)
{
    if (!widget)
        return -1;
    const QVariant id = widget->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : -1;
}

// Tries the widget classes in turn and returns the text of the first that fits. The button test
// covers push buttons, check boxes and radio buttons through their common base. Captions come back
// with their '&' marks, and a spin box with its prefix and suffix. A null control or one of
// another kind, such as a slider, gives an empty string.
QString DialogBuilder::ControlText(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(control))
        return rich->toPlainText();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text();
    return QString();
}

// The counterpart of ControlText; a control of a kind not listed is left alone.
void DialogBuilder::SetControlText(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->setPlainText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A fixed list can only show one of its items. The text must match an item exactly,
        // including case; otherwise findText gives -1 and the choice is cleared. DDX_CBString is
        // more lenient.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        // Text that is not an integer leaves the spin box as it is. " 42 " is trimmed and sets 42,
        // and a number outside the box's range is clamped by setValue.
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (ok)
            spin->setValue(v);
    }
}

}  // namespace platform::framework
