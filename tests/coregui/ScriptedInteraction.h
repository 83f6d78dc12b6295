#pragma once
// A user interaction for the tests: its clipboard lives in memory and can be held by "another
// program" for a while; pauses are counted, not slept.
#include "core/gui/QVUserInteraction.h"

#include <QImage>
#include <QList>
#include <QMimeData>
#include <memory>

class ScriptedInteraction : public QVUserInteraction {
public:
    ScriptedInteraction() { previous = install(this); }
    ~ScriptedInteraction() override { install(previous); }

    bool setClipboard(QMimeData* data) override {
        ++attempts;
        if (waited() < heldForMs) {
            delete data;
            return false;
        }
        board.reset(data);
        return true;
    }
    void clearClipboard() override {
        board.reset();
        ++clears;
    }
    QString clipboardText() override { return board ? board->text() : QString(); }
    QImage clipboardImage() override { return board ? qvariant_cast<QImage>(board->imageData()) : QImage(); }
    Answer message(const QString& text, const QString&, bool askYesNo) override {
        messages << text;
        return askYesNo ? No : Ok;
    }
    void pause(int ms) override { pauses << ms; }

    int waited() const {
        int sum = 0;
        for (int p : pauses)
            sum += p;
        return sum;
    }

    int heldForMs = 0; // how long another program keeps the clipboard open
    int attempts = 0;
    int clears = 0;
    QList<int> pauses;
    QStringList messages;
    std::unique_ptr<QMimeData> board;

private:
    QVUserInteraction* previous = nullptr;
};
