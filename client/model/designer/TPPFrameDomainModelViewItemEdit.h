#pragma once
// The page of an edit attribute in the model designer. "编辑数据集" edits the print data set, the
// edit parameter and, per edit data set, its ERI, alias, format and its editable and required
// columns, chosen from the columns of the data set's loaded definition; "内容定义" is the memo
// frame with the whole definition text that the item saves. Every button works on the item's
// definition document directly and checks before it writes.
#include "client/base/kernel/PPWindow.h"

#include <QFrame>

class PPDomainModelItemEdit;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TPPFrameDomainModelViewItemMemo;
class XMLNode;

class TPPFrameDomainModelViewItemEdit : public PPWindow<QFrame> {
    Q_OBJECT

public:
    explicit TPPFrameDomainModelViewItemEdit(PPDomainModelItemEdit* item, QWidget* parent = nullptr);

    // Shows the edit data set of the code with the print data set and the edit parameter.
    void LoadEditds(const QString& code);
    // Appends a new edit data set of the code, then writes the shown values into it.
    void CreateEditds(const QString& code);
    // Writes the shown values into the definition; the item counts as changed.
    void UpdateEditds();
    // The DATASET of the code below EDITDS, or null.
    XMLNode GetEditDSNode(const QString& code) const;
    // The column codes of the edit data set's data set, as the client has loaded it, "~"-joined.
    QString GetDSCols(const QString& code) const;
    // "刷新": the code list holds the code of every edit data set.
    void RefreshCodes();
    void cb_EditDSCodeChange();
    // Button4: the text of Memo_Edit replaces the shown edit data set.
    void StoreMemoEdit();
    // Moves the selected rows of the list to the end of the other one.
    static void MoveSelected(QListWidget* from, QListWidget* to);
    // Read-only: "创建", both "更新" and the content memo are locked.
    void setReadOnly(bool readOnly);
    bool getReadOnly() const;

    QTabWidget* PageControl1;
    QLineEdit* ed_PrintDSERI;
    QLineEdit* ed_PrintDSAlias;
    QLineEdit* ed_PrintDSFormats;
    QLineEdit* ed_DSParams;
    QLineEdit* ed_EditDSERI;
    QLineEdit* ed_EditDSAlias;
    QLineEdit* ed_EditDSFormat;
    QComboBox* cb_EditDSCode;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    QPushButton* Button8;
    QListWidget* lb_EditSourceCol;
    QListWidget* lb_EditDestCol;
    QListWidget* lb_RequiredSourceCol;
    QListWidget* lb_RequiredDestCol;
    QPlainTextEdit* Memo_Edit;
    TPPFrameDomainModelViewItemMemo* PPFrameDomainModelViewItemMemo1;

private:
    XMLNode node(const QString& path) const;
    // The code typed, trimmed.
    QString codeTyped() const;
    // The definition shown again, marked changed.
    void showChanged();

    PPDomainModelItemEdit* item_; // frees the frame when its page closes
};
