#pragma once

#include "tests/document/SettingsScope.h"

#include "platform/framework/Dialog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QPrinter;

// What the printing tests share: a private settings store behind theApp, the modal dialogs
// answered as they come up, and PDF output read back as text.
namespace kes::test {

// Answers the next modal dialog of the framework with `act` (from the event loop, once it is
// shown); a dialog of another template is cancelled and fails the test. Counts the dialogs
// answered in *answered. The watch ends with the answer, or when the returned object goes.
[[nodiscard]] std::unique_ptr<QObject> AnswerNextDialog(unsigned templateId, std::function<void(platform::framework::Dialog&)> act,
                                          int* answered = nullptr);
// Sets a radio button or check box and presses OK.
void CheckAndOk(platform::framework::Dialog& dlg, std::initializer_list<std::pair<int, int>> checks);

// A printer writing an A4 PDF at 150 dpi without margins.
std::unique_ptr<QPrinter> PdfPrinter(const QString& path);
int PdfPageCount(const QString& path);
// The text of each page (pdftotext, reading order).
QStringList PdfPageTexts(const QString& path);

}  // namespace kes::test
