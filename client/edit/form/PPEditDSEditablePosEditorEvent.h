#pragma once
// The keys typed in an entry-row editor's own grid, handed to the editor.
#include "client/base/dataset/PPDataSetEventListener.h"

class PPEditDSEditablePosEditor;

class PPEditDSEditablePosEditorEvent : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditDSEditablePosEditorEvent(PPDomainDataSetSvr* service, PPEditDSEditablePosEditor* editor)
        : PPDataSetEventListener(service, QString()), editor_(editor) {}

    void keyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    void keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;

private:
    PPEditDSEditablePosEditor* editor_; // not owned: the editor owns this listener
};
