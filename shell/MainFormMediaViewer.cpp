/*
 * Finds the medium viewer that a ribbon command is meant for and passes the command to that
 * viewer's own action. CurrentMedium tries the active MDI window, then the focus widget, then the
 * viewer last active. The connections ask it again at each trigger, so they hold no viewer pointer
 * that could outlive its window.
 */
#include "records/EditMultimedia.h"
#include "shell/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

TEditMultimediaForm *TMainForm::CurrentMedium() const
{
    // Climbs the parents, so that a focused child control leads to the viewer around it.
    const auto viewer = [this](QWidget *w) -> TEditMultimediaForm * {
        for (; w; w = w->parentWidget())
            if (auto *m = qobject_cast<TEditMultimediaForm *>(w); m && MediumViewers.contains(m)) return m;
        return nullptr;
    };
    if (QMdiSubWindow *sub = MdiArea ? MdiArea->activeSubWindow() : nullptr)
        if (TEditMultimediaForm *m = viewer(sub->widget())) return m;
    if (TEditMultimediaForm *m = viewer(QApplication::focusWidget())) return m;
    // The remembered pointer counts only while MediumViewers still lists it.
    if (LastActiveMediaForm && MediumViewers.contains(LastActiveMediaForm)) return LastActiveMediaForm;
    return nullptr;
}

void TMainForm::ConnectMediumCommands()
{
    static const std::pair<const char *, QAction *TEditMultimediaForm::*> commands[] = {
        {"MediaSlidePrev", &TEditMultimediaForm::SlideshowPrev},
        {"MediaSlideNext", &TEditMultimediaForm::SlideshowNext},
        {"MediaSlidePlay", &TEditMultimediaForm::SlideshowAuto},
        {"MediaSlideFullscreen", &TEditMultimediaForm::FullScreen},
        {"MediaPlay", &TEditMultimediaForm::WavPlay},
        {"MediaPause", &TEditMultimediaForm::WavPause},
        {"MediaStop", &TEditMultimediaForm::WavStop},
        {"MediaEditMedium", &TEditMultimediaForm::EditMedium},
        {"MediaMetadata", &TEditMultimediaForm::ShowMetadata},
        {"MediaShowPersons", &TEditMultimediaForm::ShowPersons},
    };
    for (const auto &[name, member] : commands) {
        QAction *a = Action(QLatin1String(name));
        if (!a) continue;
        connect(a, &QAction::triggered, this, [this, member] {
            if (TEditMultimediaForm *m = CurrentMedium()) {
                QAction *target = m->*member;
                // The viewer's action has the last word on whether the command may run now.
                if (target->isEnabled()) target->trigger();
            }
            // A checkable ribbon button toggled itself: it takes the viewer's state again.
            EnableMenus(false);
        });
    }
}
