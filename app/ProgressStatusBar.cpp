/*
 * Draws a progress bar inside the status bar's message pane. SetProgressState stores the figures,
 * and paintEvent turns them into a rectangle through BarRect each time the widget is painted.
 * Messages and the counter are plain labels that do not depend on the progress state.
 */
#include "ProgressStatusBar.h"

#include "KesApp.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

namespace {
constexpr unsigned IDS_COUNTER_PANE = 9;  // the counter pane's widest text
}

CProgressStatusBar::CProgressStatusBar(QWidget* parent)
    : QStatusBar(parent), m_pMessage(new QLabel(this)), m_pCounter(new QLabel(this))
{
    addWidget(m_pMessage, 1);
    addPermanentWidget(m_pCounter);
    m_pCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QString widest = LoadKesString(IDS_COUNTER_PANE);
    // The width is measured once, from the widest text plus 16 pixels, so the pane does not resize
    // as the count grows.
    m_pCounter->setMinimumWidth(QFontMetrics(m_pCounter->font()).horizontalAdvance(widest) + 16);
}

void CProgressStatusBar::SetMessage(const QString& text)
{
    m_pMessage->setText(text);
}

QString CProgressStatusBar::Message() const
{
    return m_pMessage->text();
}

void CProgressStatusBar::SetCounterText(const QString& text)
{
    m_pCounter->setText(text);
}

QString CProgressStatusBar::CounterText() const
{
    return m_pCounter->text();
}

// Only stores the values; they become visible at the next paint event.
void CProgressStatusBar::SetProgressState(bool shown, long total, long current, const QString& text)
{
    m_bShown = shown;
    m_nTotal = total;
    m_nCurrent = current;
    m_strText = text;
}

QRect CProgressStatusBar::BarRect(const QRect& pane, long current, long total)
{
    if (total <= 0 || current < 0 || current > total)
        return {};
    // A pane 208 wide and 24 high leaves 200 by 20; 25 of 200 then gives a bar 25 pixels wide, and
    // 0 of 200 gives 1.
    const QRect inner = pane.adjusted(4, 2, -4, -2);
    if (inner.width() <= 0 || inner.height() <= 0)
        return {};
    // 64-bit: counts of bytes or records times a pane width overflow 32 bits.
    const qint64 width = static_cast<qint64>(inner.width()) * current / total;
    return QRect(inner.left(), inner.top(), static_cast<int>(std::max<qint64>(1, width)), inner.height());
}

QRect CProgressStatusBar::MessagePaneRect() const
{
    return m_pMessage->geometry();
}

void CProgressStatusBar::paintEvent(QPaintEvent* event)
{
    // The base class paints first, or its background would cover the bar.
    QStatusBar::paintEvent(event);
    if (!m_bShown)
        return;
    const QRect pane = MessagePaneRect();
    const QRect bar = BarRect(pane, m_nCurrent, m_nTotal);
    if (bar.isEmpty())
        return;
    QPainter p(this);
    p.fillRect(bar, QColor(0, 0, 255));
    if (m_strText.isEmpty())
        return;
    const QRect inner = pane.adjusted(4, 2, -4, -2);
    // Clipping to the inner area rather than to the bar lets the text run on past the filled part.
    p.setClipRect(inner);
    p.setPen(Qt::white);
    p.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QRect textRect(pane.left() + 9, pane.top(), pane.width() - 9, pane.height() + 1);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignBottom, m_strText);
}
