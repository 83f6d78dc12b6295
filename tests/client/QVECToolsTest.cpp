// Value helpers, the client's exception and the prompt for a value (offscreen, with a picture).
#include "UserTestWorld.h"

#include "client/base/dialogs/TPPPromptForValue.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/QVECTools.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Runs the action on the prompt window once it is shown modally, and keeps its picture.
void onPrompt(const std::function<void(TPPPromptForValue*)>& action, const QString& picture = QString()) {
    onModal<TPPPromptForValue>(action, picture);
}

} // namespace

TEST(QVECToolsTest, ValueHelpersReadEmptyAndNullAsNothing) {
    // Each row gives a value, the text expected from VariantToStr and the number expected from
    // VariantToInt. An unset variant, a null and an empty string must all read as empty text and
    // 0.
    const struct {
        PCVariant value;
        const char* text;
        int number;
    } cases[] = {{PCVariant(), "", 0},
                 {PCVariant::null(), "", 0},
                 {PCVariant(QString()), "", 0},
                 {PCVariant(QStringLiteral("42")), "42", 42},
                 {PCVariant(12.5), "12.5", 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(VariantToStr(c.value), QString::fromLatin1(c.text)) << c.text;
        // A double is compared by its text only, so the 12 beside 12.5 takes no part in the check.
        if (c.value.type() != PCVariant::Type::Double) {
            EXPECT_EQ(VariantToInt(c.value), c.number) << c.text;
        }
    }
    // Empty text counts as 0, but text that is no number raises an error here, whereas
    // StrToFloatOrZero below turns the same "abc" into 0.
    EXPECT_THROW(VariantToInt(PCVariant(QStringLiteral("abc"))), VariantConversionError);
    const struct {
        const char* text;
        double value;
    } floats[] = {{"", 0}, {"abc", 0}, {"12.5", 12.5}, {"-3", -3}};
    // Exact comparison of doubles works here because 0, 12.5 and -3 all have exact binary forms.
    for (const auto& f : floats)
        EXPECT_EQ(StrToFloatOrZero(QString::fromLatin1(f.text)), f.value) << f.text;
}

TEST(QVECToolsTest, PPExceptionCarriesTheTranslatedMessage) {
    TestProfile profile;
    // This entry supplies the English text for the marked part of the message: "(*保存*)失败" becomes
    // "Save失败", and the part outside the marker stays untranslated.
    profile.writePresentation(QStringLiteral("<ATTRIBUTE CODE='LANGUAGE'><I CODE='保存' en='Save'/></ATTRIBUTE>"));
    TestMarketplace market;
    ASSERT_EQ(market.Load(), 1);
    market.setLanguage(QStringLiteral("en"));
    const Exception inner(QStringLiteral("磁盘已满"));
    const PPException e(QStringLiteral("(*保存*)失败"), &inner);
    EXPECT_EQ(e.message(), QStringLiteral("Save失败"));
    // The exception keeps the address it was given, so the inner exception has to outlive it.
    EXPECT_EQ(e.InnerException, &inner);
    // A message whose marker stays open is kept as it is.
    EXPECT_EQ(PPException(QStringLiteral("(*保存"), nullptr).message(), QStringLiteral("(*保存"));
}

TEST(QVECToolsTest, PromptForValueReturnsTheChoiceOrNothing) {
    Installed<TPPUserInteraction> desktop; // the prompt window is the desktop seam's
    // Entries are separated by ~ and each is a label=value pair. Picking index 1 selects 乙, and
    // the call answers its value "2", not the label.
    const QString items = QStringLiteral("甲=1~乙=2");
    // The action is set up before PromptForValue is called, because that call returns only after
    // the modal window closes; the action therefore ends by clicking a button.
    onPrompt(
        [](TPPPromptForValue* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("选择部门"));
            EXPECT_EQ(d->lb_Name->text(), QStringLiteral("部门"));
            ASSERT_EQ(d->cb_Editor->count(), 2);
            EXPECT_FALSE(d->cb_Editor->isEditable());
            d->cb_Editor->setCurrentIndex(1);
            d->btn_OK->click();
        },
        QStringLiteral("PromptForValue.png"));
    EXPECT_EQ(QVECTools::PromptForValue(QStringLiteral("选择部门"), QStringLiteral("部门"), items, false),
              QStringLiteral("2"));

    // An empty caption and label are replaced by the default texts checked here, and the final
    // true argument makes the box editable.
    onPrompt([](TPPPromptForValue* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("系统消息"));
        EXPECT_EQ(d->lb_Name->text(), QStringLiteral("输入值"));
        EXPECT_TRUE(d->cb_Editor->isEditable());
        d->cb_Editor->setEditText(QStringLiteral("  自由文本 "));
        d->btn_OK->click();
    });
    // Typed text that matches no entry is answered itself, with the surrounding spaces removed.
    EXPECT_EQ(QVECTools::PromptForValue(QString(), QString(), items, true), QStringLiteral("自由文本"));

    onPrompt([](TPPPromptForValue* d) {
        d->cb_Editor->setEditText(QStringLiteral("丙"));
        d->btn_Cancel->click();
    });
    // Cancelling discards the typed 丙. QString comparison treats null and empty as equal, so this
    // accepts either.
    EXPECT_EQ(QVECTools::PromptForValue(QString(), QString(), items, true), QString());
    onPrompt([](TPPPromptForValue* d) { d->btn_Cancel->click(); });
    EXPECT_EQ(QVECTools::PromptForValue(QString(), QString(), items, false), QString());
}
