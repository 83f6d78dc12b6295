#pragma once
// The operation plan's parameter dialog "作业计划参数设定": the system parameters on the first
// tab, the personal ones on the second, one row per parameter (its NAME, its value). A double
// click on a row offers the lookup of the parameter's ATTENDEE. "确定(&O)" stores both groups;
// "取消(&C)" and closing store nothing. The system tab is read-only but for an administrator.
#include <QDialog>

class PPDomainOppIReq;
class QPushButton;
class QTabWidget;
class QTableWidget;
class XMLNode;

class TPPOppParams : public QDialog {
    Q_OBJECT

public:
    explicit TPPOppParams(PPDomainOppIReq* requirement);

    // Made, filled and shown modally. When the rows cannot be loaded the error passes on and no
    // dialog shows: a dialog with rows missing would store empties over the stored values.
    static void Show(PPDomainOppIReq* requirement);

    void FormCreate();
    void cxButton1Click();
    void cxButton2Click();
    void vlParamDblClick();
    void vlPersonalParamDblClick();
    void LoadParamRows();
    void SaveParamRows();
    // The lookup of the parameter of the NAME; value comes in as the row's and leaves as chosen.
    void PromptParamValue(const QString& name, QString& value);
    // "错误参数定义" + NAME when no PARAM has that NAME.
    XMLNode GetParamNodeByName(const QString& name) const;

    // The value of the first row of the key; empty without one.
    static QString RowValue(const QTableWidget* list, const QString& key);

    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    QTableWidget* vlParam = nullptr;
    QWidget* cxTabSheet2 = nullptr;
    QTableWidget* vlPersonalParam = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* cxButton2 = nullptr;

private:
    void rowDoubleClicked(QTableWidget* list);
    static void appendRow(QTableWidget* list, const QString& key, const QString& value, bool editable);

    PPDomainOppIReq* requirement_; // not owned
};
