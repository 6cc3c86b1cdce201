#pragma once

#include "DialogBuilder.h"

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace platform::framework {

class DataExchange;
struct DialogTemplate;

// The controls of one dialog template built into a window (a dialog or a property page), with
// the helpers that code behind a template uses on them: finding a control by id, its text and
// check state, and the exchange of members with the controls (DoDataExchange).
class ControlHost {
public:
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    QWidget* GetDlgItem(int id) const { return m_builder.Control(id); }
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    void CheckDlgButton(int id, int check);  // 0 clear, 1 checked, 2 indeterminate
    int IsDlgButtonChecked(int id) const;
    void EnableDlgItem(int id, bool enable = true);
    void ShowDlgItem(int id, bool show = true);

    // Fills the controls (false) or reads and checks them (true). False when a value was
    // refused: its message was shown and its control has the focus.
    bool UpdateData(bool saveAndValidate = true);
    virtual void DoDataExchange(DataExchange& dx);

    const DialogBuilder& Controls() const { return m_builder; }
    DialogBuilder& Controls() { return m_builder; }

protected:
    ControlHost() = default;
    virtual ~ControlHost() = default;

    // Builds the template's controls into `host` and routes a click on every button, check box
    // and radio button to OnControlClicked(id) under the application's exception guard.
    bool BuildControls(const DialogTemplate& tmpl, QWidget* host);
    virtual void OnControlClicked(int id) = 0;

private:
    DialogBuilder m_builder;
};

// Runs a handler of a window under the application's exception guard when there is an
// application, else directly.
void RunGuarded(const std::function<void()>& handler);

}  // namespace platform::framework
