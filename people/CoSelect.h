#pragma once

// The small question after a parent or partner was chosen: which of these persons
// to link as well (one, from a list) or which of these children to take into the
// new partnership (several, ticked).

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class TIndividual;

class TCoSelectForm : public QDialog
{
    Q_OBJECT
public:
    // multi: tick several (children) instead of choosing one.
    TCoSelectForm(bool multi, QWidget *parent = nullptr);
    ~TCoSelectForm() override;

    // The question (a text id) and the persons offered, shown with their life dates.
    void Setup(const QString &caption, int questionId, const QList<TIndividual *> &persons);
    // The chosen persons, in list order.
    QList<TIndividual *> Chosen() const;
    // Runs the dialog (or the test hook); the chosen persons on OK, else none.
    QList<TIndividual *> Run();

    bool multi = false;
    QLabel *Label1 = nullptr;
    QListWidget *List = nullptr;
    QPushButton *Button1 = nullptr; // No
    QPushButton *Button2 = nullptr; // OK

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdateOk();
    QList<TIndividual *> persons;
};

// The open dialog, nil when none.
extern TCoSelectForm *CoSelectForm;
// The dialog's hook for tests: when set, Run calls it with the form set up, in place
// of showing it modally, and takes its result (QDialog::Accepted for OK).
extern std::function<int(TCoSelectForm *)> CoSelectRunHook;
