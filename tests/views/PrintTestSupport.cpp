/*
 * Gets tests past modal dialogs and reads back what was printed. A timer polls for the active
 * modal dialog and runs the test's callback on it, usually ending in CheckAndOk, which presses OK.
 * For printing, a printer is set up to write a PDF file, which is then examined by counting page
 * objects in its raw bytes or by running the external pdftotext program.
 */
#include "PrintTestSupport.h"

#include "app/KesApp.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace kes::test {

std::unique_ptr<QObject> AnswerNextDialog(unsigned templateId, std::function<void(platform::framework::Dialog&)> act,
                                          int* answered)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, templateId, act, answered] {
        auto* dlg = dynamic_cast<platform::framework::Dialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        // Stopped before act runs, since act may spin the event loop and the timer would fire
        // again on the same dialog.
        t->stop();
        if (dlg->TemplateId() != templateId) {
            ADD_FAILURE() << "unexpected dialog " << dlg->TemplateId();
            dlg->EndDialog(platform::framework::IDCANCEL);
            return;
        }
        if (answered)
            ++*answered;
        act(*dlg);
    });
    t->start(10);
    return timer;
}

void CheckAndOk(platform::framework::Dialog& dlg, std::initializer_list<std::pair<int, int>> checks)
{
    for (const auto& [id, check] : checks)
        dlg.CheckDlgButton(id, check);
    auto* ok = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(platform::framework::IDOK));
    ASSERT_TRUE(ok);
    ok->click();
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setResolution(150);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    return printer;
}

int PdfPageCount(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The trailing [^s] keeps the "/Pages" tree nodes out of the count.
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

QStringList PdfPageTexts(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // A failure is reported here, and the empty list lets the caller continue.
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << path.toStdString();
        return {};
    }
    // A form feed ends each page, so two pages split into three pieces and the empty last one is
    // dropped.
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

}  // namespace kes::test
