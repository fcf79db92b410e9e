// The welcome panel with its animation, the portable-mode link and the
// font colour button's picture.
#include "controls/LanguageTexts.h"
#include "controls/PlainText.h"
#include "controls/QuorColorSwatch.h"
#include "shell/MainForm.h"
#include "shell/RibbonPictures.h"
#include "shell/SetupForm.h"

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

void TMainForm::PrepareWelcome()
{
    // The frames carry the captions of New and Open, so they follow the language.
    AnimationImages.clear();
    const QString captions[2] = {StripAmpersand(GetText(1001)), StripAmpersand(GetText(1002))};
    for (int i = 0; i < WelcomeFrameCount; ++i) {
        QString caption = captions[i < WelcomeFrameCount / 2 ? 0 : 1];
        if (caption.endsWith(QStringLiteral("..."))) caption.chop(3);
        AnimationImages.append(QIcon(QPixmap::fromImage(WelcomeAnimationFrame(i, caption))));
    }
    Animation->setProperty("Frame", 0);
    Animation->setIcon(AnimationImages.first());
    AnimationLabel->setText(MarkedUpText(GetText(5996)));
    FormResize();
}

void TMainForm::AnimationTimerTimer()
{
    if (!AnimationPanel->isVisible() || AnimationImages.isEmpty()) return;
    const int next = (Animation->property("Frame").toInt() + 1) % int(AnimationImages.size());
    Animation->setProperty("Frame", next);
    Animation->setIcon(AnimationImages.at(next));
}

void TMainForm::MobileModeClick()
{
    SetupForm()->ShowSetupPlugins();
}

void TMainForm::UpdateFontColorImage(quint32 color)
{
    if (FontColorSwatches) FontColorSwatches->SetColor(color);
    QAction *a = Action(QStringLiteral("FormatFontColor"));
    if (!a) return;
    // The action's first picture is kept as the base the bar is drawn on.
    QVariant base = a->property("BaseImage");
    if (!base.isValid()) {
        base = a->icon().pixmap(16, 16).toImage();
        a->setProperty("BaseImage", base);
    }
    if (a->property("BarColor").isValid() && a->property("BarColor").toUInt() == color) return;
    a->setProperty("BarColor", color);
    a->setIcon(QIcon(QPixmap::fromImage(FontColorButtonImage(base.value<QImage>(), color))));
}
