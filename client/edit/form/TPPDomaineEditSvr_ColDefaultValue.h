#pragma once
// The dialog "编辑列默认值设定" in which a user keeps personal defaults of an edit form: a page of
// general settings (the default print format and how defaults work) and one page per edit data
// set listing its editable columns by name with the stored value ("@": the previous record's or
// row's). "确定(&O)" stores what changed as the user's login parameter; "取消(&C)" stores nothing.
#include <QDialog>

#include <memory>
#include <vector>

class PPDomainEditIReq;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// One data set's columns: name and default value, two columns.
class TPPDomaineEditSvr_ColDefaultValue_Frame : public QWidget {
    Q_OBJECT

public:
    explicit TPPDomaineEditSvr_ColDefaultValue_Frame(QWidget* owner = nullptr);

    // The value of the row of the key; a row is added for a new key.
    void SetValue(const QString& key, const QString& value);
    // The value of the row of the key; empty without one.
    QString GetValue(const QString& key) const;

    QTableWidget* ValueListEditor1;
};

class TPPDomaineEditSvr_ColDefaultValue : public QDialog {
    Q_OBJECT

public:
    TPPDomaineEditSvr_ColDefaultValue(QObject* owner, PPDomainEditIReq* requirement);
    ~TPPDomaineEditSvr_ColDefaultValue() override;

    void Prepare();
    void PrepareDS(int dsIndex);
    void Save();
    void FormCreate();
    void FormDestroy();
    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();

    QTabWidget* cxPageControl1;
    QWidget* cxTabSheet1;
    QLineEdit* ed_PrintFormat;
    QPushButton* cxButton3;
    QPlainTextEdit* cxMemo1;
    QPushButton* cxButton1;
    QPushButton* cxButton2;

    const std::vector<TPPDomaineEditSvr_ColDefaultValue_Frame*>& GetFrames() const { return frames_; }

private:
    PPDomainEditIReq* requirement_;                // not owned
    std::vector<std::unique_ptr<QWidget>> sheets_; // on cxPageControl1, each holding its frame
    std::vector<TPPDomaineEditSvr_ColDefaultValue_Frame*> frames_;
};
