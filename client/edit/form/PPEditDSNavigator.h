#pragma once
// Moves the keyboard focus from its data set to the next or previous one of the form's
// navigation order, or to its first or last: F4 and Ctrl+Page Down or Ctrl+Down go on, Ctrl+Page
// Up or Ctrl+Up go back, Ctrl+End and Ctrl+Home go to the ends; in a grid Up leaves only from its
// first row and Down only from its last row of a grid that takes no input (an editable grid
// appends a row there instead). Leaving the last entry column forwards (or the first backwards)
// moves on as well. Every key it acts on is consumed.
#include "client/base/dataset/PPDataSetEventListener.h"

class PPEditDS;

class PPEditDSNavigator : public PPDataSetEventListener {
    Q_OBJECT

public:
    // Listens on the data set's service for every field.
    explicit PPEditDSNavigator(PPEditDS* dataSet);

    void focusLost(bool forward, bool& goOn) override;
    void keyDown(const QString& text, unsigned short& key, Qt::KeyboardModifiers shift, bool& goOn) override;
    void keyUp(const QString&, unsigned short&, Qt::KeyboardModifiers, bool&) override {}

    PPEditDS* GetEditDS() const { return dataSet_; }

private:
    PPEditDS* dataSet_; // not owned
};
