#pragma once
// The program's client marketplace: the splash, the skin, the tray balloons and the task-bar
// visibility that the client base leaves to the program, the start (load, login, main window)
// and the factory of every client object by class name.
#include "client/base/kernel/PPMarketplace.h"

#include <memory>

class PPBaloonItemTimer;
class PPDomainSheetSvr;
class TECMainForm;
class TPPSplash;

class ECMarketplace : public PPMarketplace {
    Q_OBJECT

public:
    // owner: the tray window; clears PPSplash.
    explicit ECMarketplace(TECMainForm* owner);
    ~ECMarketplace() override;

    // Shows or hides the main window with its task-bar button, then keeps the flag.
    void setTaskBarVisible(bool visible) override;
    // The about box, modal.
    void About() override;
    // Makes the splash when there is none, shows it and lets it paint.
    void ShowSplash() override;
    // Only a visible splash is closed and destroyed.
    void CloseSplash() override;
    void ShortCutAction() override;
    // The skin of the whole client (a name the skins do not know keeps the current one).
    void SetSkinName(const QString& skinName) override;
    // Title and text translated, shown at once on the tray icon for the timeout.
    void ShowTrayBalloon(const QString& title, const QString& text, int timeOutSeconds, int flags) override;
    // Hands the message to the balloon queue; before a successful Load it is dropped.
    void PostBalloonMessage(const QString& eri, const QString& commands, const QString& ids, const QString& title,
                            const QString& text, int flags, int timeOutSeconds, const QString& focusId) override;
    void SheetOpened(PPSheetHost* sheet) override;
    // The base's after-login step, then the enterprise's sheet with the user's first command; an
    // error closes the sheet opened and passes on. Then the splash closes, the tray icon shows and
    // the tray menu is translated.
    void OnAfterLogin(const QString& enterpriseCode) override;
    // The base load, font and skin, the login, the main window's preparation (run state 1, then
    // 2), then a new balloon queue bound to the tray icon's balloon clicks. Below 1 when the load or
    // the login did not succeed.
    int Load() override;
    void UnLoad() override;
    // Any client class by a name its registration carries (blanks and case ignored), made by the
    // base's factory. An error is logged and shown and the answer is null.
    PPAttribute* CreateAtt(PPEntity* entity, const QString& eri, const QString& className, void* param) override;

    // The skin set last.
    QString SkinName() const { return skinName_; }
    // Null until a successful Load.
    PPBaloonItemTimer* BalloonQueue() const { return balloons_.get(); }

private:
    TECMainForm* mainForm_;
    QString skinName_;
    std::unique_ptr<PPBaloonItemTimer> balloons_;
    // The splash while it exists; PPSplash points to it.
    std::unique_ptr<TPPSplash> splash_;
};

// The splash window while it exists.
extern TPPSplash* PPSplash;
