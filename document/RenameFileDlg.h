#pragma once

#include "platform/framework/Dialog.h"

// The new name of one catalogued file (template 181): the old name (1140), the folder (1142)
// and the new name (1141, at most 255 characters). OK is enabled exactly while a new name is
// typed, and refused with a beep for the old name itself, for a name that starts at the root
// ('/') or holds ":\". The object serves a whole rename command, so the box keeps the name
// typed for the previous file.
class CRenameFileDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    enum { IDD = 181, IDC_OLD_NAME = 1140, IDC_NEW_NAME = 1141, IDC_FOLDER = 1142 };
    static constexpr int kMaxName = 255;

    explicit CRenameFileDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;
    void OnOK() override;

    // The new name may be taken: not empty, not the old name, no ":\" and not from the root.
    static bool IsAcceptableName(const QString& newName, const QString& oldName);

    QString m_strOldName;
    QString m_strNewName;
    QString m_strFolder;

private:
    void OnNameChange();
};

// The facts of a record's file (template 169): its stored location and volume, then the file
// name, size, type, width, height and modification time as the record keeps them. It only
// shows them.
class CRecordInfoDlg : public platform::framework::Dialog {
    Q_OBJECT
public:
    enum {
        IDD = 169,
        IDC_LOCATION = 1128,
        IDC_VOLUME = 1127,
        IDC_FILE_NAME = 1285,
        IDC_FILE_SIZE = 1289,
        IDC_FILE_TYPE = 1287,
        IDC_WIDTH = 1290,
        IDC_HEIGHT = 1125,
        IDC_MOD_TIME = 1126,
    };

    explicit CRecordInfoDlg(QWidget* parent = nullptr);

    void DoDataExchange(platform::framework::DataExchange& dx) override;

    QString m_strLocation, m_strVolume, m_strFileName, m_strFileSize, m_strFileType, m_strWidth, m_strHeight,
        m_strModTime;
};
