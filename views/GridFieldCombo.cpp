/*
 * Runs a chooser that reports once: a choice, a closed list and a lost focus all end in Close,
 * which tells the header. m_bDone latches the first report, so later events of the same gesture
 * change nothing.
 */
#include "GridFieldCombo.h"

#include "HeaderBar.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPalette>
#include <QTimer>

CGridFieldCombo::CGridFieldCombo(CHeaderBar* header, int column) : QComboBox(header), m_pHeader(header), m_nColumn(column)
{
    setObjectName(QStringLiteral("CGridFieldCombo"));
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int index) { Close(true, index); });
}

void CGridFieldCombo::SetListHeight(int pixels)
{
    // An empty list gives no row height, so the font's stands in; both results are kept at 1 or
    // more. 100 pixels at 18 a row show 5 rows.
    const int row = std::max(1, view()->sizeHintForRow(0) > 0 ? view()->sizeHintForRow(0) : fontMetrics().height());
    setMaxVisibleItems(std::max(1, pixels / row));
}

void CGridFieldCombo::SetColours(const QColor& background, const QColor& text)
{
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        colours.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        colours.setColor(role, text);
    setPalette(colours);
    view()->setPalette(colours);
}

void CGridFieldCombo::hidePopup()
{
    QComboBox::hidePopup();
    // A click on an item closes the list before the choice is reported: wait for it.
    QTimer::singleShot(0, this, [this] {
        if (!m_bDone)
            Close(false, -1);
    });
}

void CGridFieldCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // The list taking the focus is part of the chooser.
    if (event->reason() == Qt::PopupFocusReason || view()->isVisible())
        return;
    Close(false, -1);
}

void CGridFieldCombo::Close(bool chosen, int index)
{
    if (m_bDone)
        return;
    // Set before the header is called, since hiding the list from there can bring another
    // focus-out back here.
    m_bDone = true;
    if (chosen && index >= 0)
        m_pHeader->OnFieldChosen(m_nColumn, itemText(index));
    else
        m_pHeader->OnChooserClosed();
}
