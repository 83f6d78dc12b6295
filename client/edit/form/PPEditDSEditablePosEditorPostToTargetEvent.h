#pragma once
// The keys and double clicks in the grid of a post-to-target editor's target, handed to the
// editor.
#include "client/base/dataset/PPDataSetEventListener.h"

class PPEditDSEditablePosEditorPostToTarget;

class PPEditDSEditablePosEditorPostToTargetEvent : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditDSEditablePosEditorPostToTargetEvent(PPDomainDataSetSvr* service,
                                               PPEditDSEditablePosEditorPostToTarget* editor)
        : PPDataSetEventListener(service, QString()), editor_(editor) {}

    void keyDown(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    void keyUp(const QString& column, unsigned short& key, Qt::KeyboardModifiers shift, bool& handled) override;
    void dblClickRecord(QVField* field) override;

private:
    PPEditDSEditablePosEditorPostToTarget* editor_; // not owned: the editor owns this listener
};
