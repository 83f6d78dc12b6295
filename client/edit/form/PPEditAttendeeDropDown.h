#pragma once
// A lookup column shown as a combo box (its ATTENDEE has SHOWEXP): the list holds the lookup
// code of every record the lookup answers under the column's CODECOL values, refilled when the
// list is opened or a key is released after the column was entered again. No F2, F3 or shortcut.
#include "client/edit/form/PPEditAttendee.h"

class QComboBox;

class PPEditAttendeeDropDown : public PPEditAttendee {
    Q_OBJECT

public:
    PPEditAttendeeDropDown(PPDomainEditSvr* editSvr, const XMLNode& node, int index);

    void keyDown(const QString&, unsigned short&, Qt::KeyboardModifiers, bool&) override {}
    void keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    void colEnter(PPDataSetFormatColumn* column) override;

    void OnListPopup(QObject* comboBox);
    // Counts as filled also when a required CODECOL value is missing: its MESSAGE is raised and
    // the list keeps its items until the column is entered again.
    void FillDropDownList(QComboBox* comboBox);

    bool GetListFilled() const { return listFilled_; }
    bool GetFirstValue() const { return firstValue_; }
    QString GetShowExp() const { return showExp_; }

private:
    // The combo box of the current format's column; none when it has none.
    QComboBox* comboBox() const;

    bool listFilled_ = false;
    bool firstValue_ = false;
    QString showExp_;
};
