#pragma once
// The row operations of one data-set service that other services call: deleting a row, the focus
// and scrolling of the format, the whole data as XML, the data set's controls, the token parsers
// of its formulas, what a grid format allows and the selection the format reports. The service
// owns it and answers its published row and selection members through it.
#include <QString>

class PCExpTkParser;
class PCStringList;
class PPDomainDataSetSvr;
class QPoint;
class QWidget;

class PPDataSetRows {
public:
    explicit PPDataSetRows(PPDomainDataSetSvr* service);

    // As the service's members of the same names.
    void FocusLast();
    QWidget* GetControl();
    void ScrollToRec(int recNo);
    PCStringList* GetEditableColsList();
    void SetPromptButton(const QString& columns);
    void SetFormatFilter(const QString& filter);
    int PointToRow(const QPoint&);
    void DeleteRow(int recNo);
    QString GetXMLData();
    void SetXMLData(const QString& text);
    bool GetControlsDisabled();
    void SetControlsDisabled(bool disabled);
    void RegisterTKParser(PCExpTkParser* parser);
    void UnRegisterTKParser(PCExpTkParser* parser);
    void setEnableDelete(bool on);
    void setEnableInsert(bool on);
    void setEnableEdit(bool on);
    QString GetSelectedIDs();
    QString GetSelectedValues(const QString& code);
    QString GetSelectedRecNo();
    void SetSelectedRecNo(const QString& recNos);

private:
    PPDomainDataSetSvr* service_; // the owner
};
