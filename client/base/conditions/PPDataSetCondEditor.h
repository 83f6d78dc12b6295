#pragma once
// The query-condition editor of a data-set service, the frame both condition forms hold: the
// parameter rows and the column-condition rows of the service's current alias, edited on a
// working copy of its parameters and handed back as an ALIAS text. Parameter rows stand on
// "参数条件", column rows under their headings on "列条件", each in a scroll box. Its widgets come
// from the form PPDataSetCondEditor.ui; the modal dialog (TPPDataSetCond) and the frame of a
// report page (TPPDataSetCondFrame) place it in their own forms beside their buttons.
#include "client/base/kernel/PPWindow.h"
#include "ui_PPDataSetCondEditor.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <memory>

class PCDataSetParams;
class PPDomainDataSetSvr;
class TPPDataSetCond_Col;
class TPPDataSetCond_Param;
class XMLNode;

class PPDataSetCondEditor : public PPWindow<QWidget>, public Ui::PPDataSetCondEditor {
    Q_OBJECT

public:
    // An editor of no service yet; the form holding it gives the service with Open.
    explicit PPDataSetCondEditor(QWidget* owner = nullptr);
    ~PPDataSetCondEditor() override;

    // The service (not owned) and the form: all parameters or the visible ones; the frame of a
    // report page (tabs on the right, parameters first, values of parameters shown with their
    // formulas replaced, no note, no RESTORE, no clearing or restoring buttons).
    void Open(PPDomainDataSetSvr* service, bool allParams, bool frame);

    // Loading: the working copy of the service's parameters, the column catalogue, the rows. A
    // failure releases everything and is raised.
    void Load();
    // The rows built anew from the working alias.
    void BuildRows();
    // The rows, the row lists, the catalogue and the working copy released.
    void Release();
    // The rows written into the working alias and the required parameters checked; its ALIAS text.
    QString Confirm();

    void bt_NewColConClick();
    void bt_InsertColConClick();
    void bt_DeleteColConClick();
    void bt_ClearConClick();
    void bt_DefaultParamClick();
    // "选择(&S)": a saved alias chosen in the manager replaces the working one.
    void Button1Click();
    // "另存(&T)": the working alias saved through the manager; its answer replaces the working one.
    void bt_SaveAsClick();
    // The "..." buttons and the column change of a row.
    void ParamButtonClick(TPPDataSetCond_Param* row);
    void ColButtonClick(TPPDataSetCond_Col* row);
    void ColumnChanged(TPPDataSetCond_Col* row);

    PPDomainDataSetSvr* GetService() const { return service_; }
    PCDataSetParams* GetWorkParams() const { return work_.get(); }
    int GetParamRowCount() const { return int(paramRows_.size()); }
    TPPDataSetCond_Param* GetParamRow(int index) const;
    QString GetParamCode(int index) const;
    int GetColRowCount() const { return int(colRows_.size()); }
    TPPDataSetCond_Col* GetColRow(int index) const { return colRows_.value(index); }
    TPPDataSetCond_Col* GetCurRow() const { return curRow_; }
    bool GetLoaded() const { return loaded_; }
    void SetLoaded(bool loaded) { loaded_ = loaded; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeBack();
    void checkRequired();
    void addColRow(int position);
    void layoutColRows();
    void releaseRows();
    QString colCode(const TPPDataSetCond_Col* row) const;
    int dataTypeOfCol(const QString& code) const;
    XMLNode colLookup(const QString& code) const;

    PPDomainDataSetSvr* service_ = nullptr; // not owned
    bool allParams_ = false;
    bool frame_ = false;
    std::unique_ptr<PCDataSetParams> work_;
    QList<QPair<QString, TPPDataSetCond_Param*>> paramRows_; // code -> row, in order
    QList<TPPDataSetCond_Col*> colRows_;                     // in order; "qvTag" their position
    QList<QPair<QString, QString>> catalogue_;               // column code -> caption
    TPPDataSetCond_Col* curRow_ = nullptr;
    int paramCounter_ = 0;
    int colCounter_ = 0;
    bool loaded_ = false;
};
