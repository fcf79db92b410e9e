#pragma once

// The conditional frames of the blocks selected in an output window: the rows of the
// conditional font dialog with a box design, border and shadow menu in place of the
// font controls. A row that only some blocks carry shows the copy hint as the font
// dialog does.

#include "designer/FormatConditional.h"

class TConditionalRenderFrame;
class TFormatGradientForm;
class TRenderContents;
class TRenderFrame;

class TFormatFrameConditionalForm : public TConditionalRowsForm
{
    Q_OBJECT
public:
    explicit TFormatFrameConditionalForm(QWidget *parent = nullptr);

    QList<TRenderContents *> Contents;
    QList<QList<TConditionalRenderFrame *>> ConditionBranches; // index = row
    int currentrow = -1; // the row whose menu was opened last; -1: the basic frames

    // Answers for tests: the picture file (empty for Cancel) and the gradient dialog
    // (true for OK). The shadow dialog is answered through the output window's hook.
    std::function<QString()> AskPictureFile;
    std::function<bool(TFormatGradientForm &dialog)> RunGradientDialog;

    void GatherContents() override;
    void ConditionAddClick() override;
    void ConditionCopyClick(int row) override;
    void ConditionRemoveExecute(int row) override;

    // The frames of a row: its branches, or the basic frames for -1.
    QList<TRenderFrame *> RowFrames(int row) const;

    // The three menus of a row: design 0, border 1, shadow 2. Sets currentrow and pops
    // the menu up under the row's button; the menu goes when it closes.
    QMenu *OpenRowMenu(int row, int menu);
    // Row buttons by name ("BoxDesign", "Border", "Shadow"), -1: the otherwise row.
    QToolButton *RowButton(int row, const QString &name) const;

    // The menus' commands on the frames of currentrow, each laying out again.
    void FillSwatch(TColor color);
    void BoxTransparentExecute();
    void BoxFillColorExecute();
    void BoxBackgroundImageExecute();
    // family 'L' or 'D', digit 1..9 (5 changes nothing).
    void GradientPreset(QChar family, int digit);
    void FormatBoxGradientOffExecute();
    void FormatBoxGradientDetailsExecute();
    void BorderSwatch(TColor color);
    void BoxBorderNoneExecute();
    void BoxBorderColorExecute();
    void BorderWidth(double width);
    // family 'H' or 'S', digit 1..9 (hard 5 changes nothing).
    void ShadowPreset(QChar family, int digit);
    void BoxShadowOffExecute();
    void ShadowSwatch(TColor color);
    void BoxShadowDetailExecute();

protected:
    int RowBranchCount(int row) const override;
    int ContentCount() const override { return int(Contents.size()); }
    void SetRowBranchConditions(int row, const QString &text) override;
    void CreateStyleControls(QWidget *panel) override;
    void SetupStyleControls(int row, QWidget *panel) override;

private:
    QMenu *buildDesignMenu();
    QMenu *buildBorderMenu();
    QMenu *buildShadowMenu();
    void changed();
};

extern std::function<int(TFormatFrameConditionalForm &)> FormatFrameConditionalRunHook;
