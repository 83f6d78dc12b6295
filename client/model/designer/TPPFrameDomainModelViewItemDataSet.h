#pragma once
// The page of a data-set attribute in the model designer. "基本信息" loads the retrieve statement,
// its pre-statement, type, update table, key, reader and writer, parameters and columns from the
// definition, parses the statement through the server into the column list and writes the tab
// back; "格式" lists, loads, creates, updates and replaces the display formats, keeps their
// objects in step with the columns and lays out panel formats; "内容定义" holds the definition
// text that the item saves. Every button works on the item's definition document directly: the
// frame keeps no copy of it. Its widgets come from the form TPPFrameDomainModelViewItemDataSet.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPFrameDomainModelViewItemDataSet.h"

#include <QFrame>

class PPDomainModelItemDataSet;
class XMLNode;

class TPPFrameDomainModelViewItemDataSet : public PPWindow<QFrame>, public Ui::TPPFrameDomainModelViewItemDataSet {
    Q_OBJECT

public:
    explicit TPPFrameDomainModelViewItemDataSet(PPDomainModelItemDataSet* item, QWidget* parent = nullptr);

    // ---- base information and the definition text ----
    // Fills "基本信息" from the definition; an error is logged and shown, what was filled stays.
    void SetBaseInfo();
    // Re-indents the definition, reloads it from the new text and shows it.
    void FormatXML();
    // "解析SQL(&P)": after a Yes, the statement parsed by the server rebuilds the column list.
    void bt_GenerateClick();
    // "更新(&U)": the tab written into the definition, which is re-indented and marked modified.
    void bt_UpdateDefBaseInfoClick();
    void Button3Click() { SetBaseInfo(); }
    // "刷新" of "内容定义": the memo shows the definition again, its modified mark kept.
    void Button1Click();

    // ---- display formats ----
    // Loads the format of the code (any case, blanks around) into the tab; none: nothing changes.
    void SetFormatInfo(const QString& code);
    // Empties the tab for a code of no format and offers every column.
    void ClearFormatInfo();
    // Adds to the format the objects of the columns listed in lb_Columns2 that it lacks.
    void UpdateCols(const XMLNode& format);
    void bt_FormatGenerateClick();
    void ed_FormatCodeChange();
    void Button2Click();
    void ed_FormatUpdateClick();
    void Button4Click();
    void Button5Click();
    void Button7Click();
    void bt_ModifyPositionClick();
    void Button6Click();
    // "生成Formula格式文件": a sheet naming each column in row 4 and referring to its data in row 5
    // (a column's place among the children of COLUMNS gives its sheet column, from 2), saved
    // where and as the user chooses; the name written becomes the format's FILENAME, unmarked.
    void Button8Click();
    // "生成Jasper格式文件": the development cloud's report template of the data set and the format,
    // saved under the name chosen; without cloud settings nothing is written or shown.
    void Button9Click();
    void TrackBar1Change();
    void FrameResize();
    // Read-only: the buttons that write the definition are off and the definition memo is locked.
    void setReadOnly(bool readOnly);
    bool getReadOnly() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The node at the dotted path below the document element; an error naming it when missing.
    XMLNode node(const QString& path) const;
    // The first FORMAT child of FORMATS whose CODE is exactly the code.
    XMLNode formatExactly(const QString& code) const;
    // The code typed (trimmed, upper case) and the style typed (the same).
    QString codeTyped() const;
    QString styleTyped() const;
    // The format of the code typed for the two format files: "格式代码,名称和类型不能为空" for no
    // code, "格式不存在,请先建立之" for a code of no format (its CODE exactly as stored).
    XMLNode formatForFiles() const;
    // The report template's save dialog: the name chosen, ".jrxml" added when it has no extension
    // of its own; null when cancelled, "必须提供文件名" when only blanks were given.
    QString SaveDialog1Execute() const;
    void markModified();

    PPDomainModelItemDataSet* item_; // owns the frame's life: it frees the frame on closing its page
};
