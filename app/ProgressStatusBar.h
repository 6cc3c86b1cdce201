#pragma once

#include <QStatusBar>

class QLabel;

// The status bar of the main window. Its first pane shows messages and, while a long
// operation runs, doubles as its progress bar; the last pane counts records.
class CProgressStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CProgressStatusBar(QWidget* parent = nullptr);

    void SetMessage(const QString& text);
    QString Message() const;
    void SetCounterText(const QString& text);
    QString CounterText() const;

    // What the progress display shows now.
    void SetProgressState(bool shown, long total, long current, const QString& text);
    bool IsProgressShown() const { return m_bShown; }
    long Total() const { return m_nTotal; }
    long Current() const { return m_nCurrent; }
    const QString& ProgressText() const { return m_strText; }

    // The bar inside the message pane: the pane shrunk by 4 pixels across and 2 down, filled
    // from the left by width * current / total, at least 1 pixel; empty when nothing is to be
    // drawn (not shown, no total, current outside 0..total).
    static QRect BarRect(const QRect& pane, long current, long total);
    QRect MessagePaneRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_pMessage;    // pane 0: messages, and the progress bar's place
    QLabel* m_pCounter;    // the counter pane (id 9)
    bool m_bShown = false; // progress is shown: the program is busy
    long m_nTotal = 0;     // progress total
    long m_nCurrent = 0;   // progress current
    QString m_strText;     // text drawn over the bar
};
