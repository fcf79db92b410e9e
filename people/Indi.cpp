#include "people/Indi.h"

#include "model/ShellServices.h"
#include "model/PlaceNames.h"

#include "controls/DialogFonts.h"
#include "controls/EditDate.h"
#include "controls/EventCompletion.h"
#include "controls/EventNewOrSelect.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/QuorSmartEdit.h"
#include "controls/ReadableColors.h"
#include "controls/RichEditLine.h"
#include "controls/SetupConfirm.h"
#include "people/CoSelect.h"
#include "people/DateCheck.h"
#include "people/EditName.h"
#include "people/FamilyEdit.h"
#include "people/EditTask.h"
#include "people/Merge.h"
#include "people/PortraitLoader.h"
#include "people/TaskAdvisorBar.h"
#include "model/GEDCOMclassesTask.h"
#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesText.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/QtTranslations.h"
#include "model/ShellSettings.h"
#include "platform/ZoltEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

TIndiForm *IndiForm = nullptr;
bool TaskEditorSuppressed = false;
std::function<QMessageBox::StandardButton(const QString &, QMessageBox::StandardButtons)> IndiMessageHook;
const char *const IndiListMimeType = "application/x-zolt-indi-list";

QString ChangeStampText(double t)
{
    if (t == 0) return {};
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return LanguageLocale().toString(base.addMSecs(qint64(t * 86400000.0)), QStringLiteral("d MMM yyyy HH:mm:ss"));
}

namespace
{
// Attributes: CAST .. TITL; RESI among them has a date and a place.
bool isAttribute(TEventCode c)
{
    return c >= evCAST && c <= evTITL;
}

// A picture of the main window's small list, or a drawn stand-in without one.
QPixmap homePicture(int index)
{
    if (IMainWindow *main = MainWindow()) {
        const QIcon icon = main->RibbonImage(index);
        if (!icon.isNull()) return icon.pixmap(16, 16);
    }
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(index == 234 || index == 238 ? QColor(230, 170, 20) : index == 236 ? QColor(90, 150, 60)
                                                                                   : QColor(150, 150, 150));
    if (index == 235) {
        p.drawEllipse(QRect(5, 2, 6, 6));
        p.drawRect(QRect(3, 9, 10, 5));
    } else {
        QPolygon roof{QPoint(8, 1), QPoint(15, 8), QPoint(1, 8)};
        p.drawPolygon(roof);
        p.drawRect(QRect(3, 8, 10, 7));
    }
    return pm;
}

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}

// The partner and children lists: mini-HTML (escaped names), red for uncertain
// links, a picture at the right edge.
class TIndiItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const bool sel = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, sel ? option.palette.highlight() : option.palette.base());
        const int picture = index.data(IndiItemPictureRole).toInt();
        int right = option.rect.width() - 2;
        if (picture) {
            const int side = std::min(16, option.rect.height());
            painter->drawPixmap(QRect(option.rect.right() - 20, option.rect.top(), side, side), homePicture(picture));
            right -= 22;
        }
        QString html = index.data(IndiItemHtmlRole).toString();
        if (index.data(IndiItemUncertainRole).toBool())
            html = QStringLiteral("<span style=\"color:#ff0000\">") + html + QStringLiteral("</span>");
        if (sel) html = HtmlReadableOn(html, option.palette.highlightedText().color(), option.palette.highlight().color());
        TSafeTextDocument doc;
        doc.setDefaultFont(option.font);
        doc.setDocumentMargin(1);
        doc.setHtml(html);
        painter->translate(option.rect.left() + 2, option.rect.top());
        doc.drawContents(painter, QRectF(0, 0, right, option.rect.height()));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The height DoAlign gives the list: 4 pixels more than the font's height.
        const int h = option.widget ? option.widget->property("itemHeight").toInt() : 0;
        return QSize(200, h > 0 ? h : std::max(option.fontMetrics.height() + 4, 18));
    }
};

// Separators of the words of a first-names text.
bool isSeparator(QChar c)
{
    return c == u' ' || c == u'(' || c == u')' || c == u',' || c == u'-' || c == u'[' || c == u']';
}
} // namespace

// ------------------------------------------------------------------ the lists

TIndiListWidget::TIndiListWidget(TIndiListKind k, QWidget *parent) : TQuorListBox(parent), kind(k)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

QMimeData *TIndiListWidget::Encode(TIndiListKind k, int row)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(IndiListMimeType), QByteArray::number(int(k)) + ' ' + QByteArray::number(row));
    return data;
}

bool TIndiListWidget::Decode(const QMimeData *data, TIndiListKind &k, int &row)
{
    if (!data || !data->hasFormat(QString::fromLatin1(IndiListMimeType))) return false;
    const QList<QByteArray> parts = data->data(QString::fromLatin1(IndiListMimeType)).split(' ');
    if (parts.size() != 2) return false;
    bool ok1 = false, ok2 = false;
    const int kv = parts[0].toInt(&ok1);
    row = parts[1].toInt(&ok2);
    if (!ok1 || !ok2 || kv < ilParents || kv > ilChildren || row < 0) return false;
    k = TIndiListKind(kv);
    return true;
}

QStringList TIndiListWidget::mimeTypes() const
{
    return {QString::fromLatin1(IndiListMimeType)};
}

QMimeData *TIndiListWidget::mimeData(const QList<QListWidgetItem *> &items) const
{
    if (items.isEmpty()) return nullptr;
    return Encode(kind, row(items.first()));
}

void TIndiListWidget::startDrag(Qt::DropActions supportedActions)
{
    // Only a selected item of a list with more than one item is dragged.
    if (currentRow() < 0 || count() < 2) return;
    QListWidget::startDrag(supportedActions);
}

bool TIndiListWidget::accepts(const QMimeData *data) const
{
    TIndiListKind from;
    int r = 0;
    if (!Decode(data, from, r)) return false;
    return from == kind || alsoAccepts.contains(from);
}

int TIndiListWidget::DropRow(const QPoint &pos) const
{
    const QModelIndex idx = indexAt(pos);
    return idx.isValid() ? idx.row() : count() - 1;
}

void TIndiListWidget::dragEnterEvent(QDragEnterEvent *e)
{
    if (accepts(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TIndiListWidget::dragMoveEvent(QDragMoveEvent *e)
{
    if (accepts(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TIndiListWidget::dropEvent(QDropEvent *e)
{
    TIndiListKind from;
    int r = 0;
    if (!accepts(e->mimeData()) || !Decode(e->mimeData(), from, r)) {
        e->ignore();
        return;
    }
    // The records move, not the items: the editor reloads the list.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    const int to = DropRow(e->position().toPoint());
    if (OnDrop) OnDrop(from, r, to);
}

// ------------------------------------------------------------------ creation

TIndiForm::TIndiForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("IndiForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(780, 450);

    // The client area (Panel1) above the task bar; DoAlign sizes the panels in it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->installEventFilter(this);
    outer->addWidget(Panel1, 1);
    InfoBar = new TTaskAdvisorBar(this);
    outer->addWidget(InfoBar);
    auto *top = new QVBoxLayout(Panel1);
    top->setContentsMargins(5, 5, 5, 10);
    top->setSpacing(6);
    PersonPanel = new QWidget(Panel1);
    PersonPanel->setObjectName(QStringLiteral("PersonPanel"));
    MarriagePanel = new QWidget(Panel1);
    MarriagePanel->setObjectName(QStringLiteral("MarriagePanel"));
    ChildrenPanel = new QWidget(Panel1);
    ChildrenPanel->setObjectName(QStringLiteral("ChildrenPanel"));
    auto *personLayout = new QVBoxLayout(PersonPanel);
    personLayout->setContentsMargins(0, 0, 0, 0);
    personLayout->setSpacing(4);
    // Names, sex picture and the buttons beside them.
    auto *names = new QHBoxLayout;
    PersonButton = new QToolButton(this);
    PersonButton->setObjectName(QStringLiteral("PersonButton"));
    PersonButton->setIconSize(QSize(32, 32));
    PersonButton->setPopupMode(QToolButton::InstantPopup);
    PersonMenu = new QMenu(PersonButton);
    QAction *male = PersonMenu->addAction(GetText(3207));
    QAction *female = PersonMenu->addAction(GetText(3208));
    QAction *unknown = PersonMenu->addAction(GetText(3209));
    PersonMenu->addSeparator();
    QAction *home = PersonMenu->addAction(GetText(5880));
    male->setObjectName(QStringLiteral("Male1"));
    female->setObjectName(QStringLiteral("Female1"));
    unknown->setObjectName(QStringLiteral("Unknown1"));
    home->setObjectName(QStringLiteral("SetasHomePerson1"));
    connect(male, &QAction::triggered, this, &TIndiForm::MaleClick);
    connect(female, &QAction::triggered, this, &TIndiForm::FemaleClick);
    connect(unknown, &QAction::triggered, this, &TIndiForm::UnknownClick);
    connect(home, &QAction::triggered, this, &TIndiForm::SetasHomePerson1Click);
    PersonButton->setMenu(PersonMenu);
    Lastname = new TQuorSmartEdit(this);
    Lastname->setObjectName(QStringLiteral("Lastname"));
    Lastname->OnBuildItems = [](TQuorSmartEdit *e, const QString &s) {
        e->Items = BuildLastNameSuggestions(CurrentTree(), s);
    };
    FirstName = new TRichEditLine(this);
    FirstName->setObjectName(QStringLiteral("FirstName"));
    ButtonUnderlineName = new QToolButton(this);
    ButtonUnderlineName->setObjectName(QStringLiteral("ButtonUnderlineName"));
    ButtonUnderlineName->setText(QStringLiteral("U"));
    ButtonUnderlineName->setFocusPolicy(Qt::NoFocus);
    {
        QFont f = ButtonUnderlineName->font();
        f.setUnderline(true);
        ButtonUnderlineName->setFont(f);
    }
    EditMainNameButton = new QToolButton(this);
    EditMainNameButton->setObjectName(QStringLiteral("EditMainNameButton"));
    EditMainNameButton->setToolTip(PlainToolTip(GetText(3203)));
    connect(EditMainNameButton, &QToolButton::clicked, this, &TIndiForm::EditMainNameButtonClick);
    names->addWidget(PersonButton);
    {
        // Last and first names side by side, equally wide (placed by AlignNames).
        NamesBox = new QWidget(this);
        NamesBox->setObjectName(QStringLiteral("NamesBox"));
        Lastname->setParent(NamesBox);
        FirstName->setParent(NamesBox);
        Lastname->show();
        FirstName->show();
        NamesBox->setMinimumHeight(std::max(Lastname->sizeHint().height(), FirstName->sizeHint().height()));
        NamesBox->setMinimumWidth(120);
        NamesBox->installEventFilter(this);
        names->addWidget(NamesBox, 1);
    }
    names->addWidget(ButtonUnderlineName);
    names->addWidget(EditMainNameButton);
    {
        // The portrait beside the person's heading and names.
        MainImageButton = new QToolButton(PersonPanel);
        MainImageButton->setObjectName(QStringLiteral("MainImageButton"));
        MainImageButton->setFixedSize(58, 58);
        MainImageButton->setIconSize(QSize(48, 48));
        MainImageButton->setAutoRaise(false);
        connect(MainImageButton, &QToolButton::clicked, this, &TIndiForm::MainImageButtonClick);
        connect(PortraitLoader(), &TPortraitLoader::Decoded, this, &TIndiForm::PortraitDecoded, Qt::QueuedConnection);
        LabelPerson = NewPlainLabel(GetText(5010), PersonPanel);
        LabelPerson->setObjectName(QStringLiteral("LabelPerson"));
        LabelChangeDate = NewPlainLabel(PersonPanel);
        LabelChangeDate->setObjectName(QStringLiteral("LabelChangeDate"));
        QPalette p = LabelChangeDate->palette();
        p.setColor(QPalette::WindowText, QColor(128, 128, 128));
        LabelChangeDate->setPalette(p);
        auto *head = new QGridLayout;
        head->setContentsMargins(0, 0, 0, 0);
        head->setHorizontalSpacing(6);
        head->setVerticalSpacing(2);
        auto *caption = new QHBoxLayout;
        caption->addWidget(LabelPerson);
        caption->addStretch(1);
        caption->addWidget(LabelChangeDate);
        head->addWidget(MainImageButton, 0, 0, 2, 1, Qt::AlignTop);
        head->addLayout(caption, 0, 1);
        head->addLayout(names, 1, 1);
        head->setColumnStretch(1, 1);
        names->setSpacing(6);
        personLayout->addLayout(head);
    }

    connect(Lastname, &QLineEdit::editingFinished, this, &TIndiForm::LastnameExit);
    connect(FirstName, &TRichEditLine::editingFinished, this, &TIndiForm::FirstNameExit);
    connect(FirstName, &QTextEdit::textChanged, this, [this] { firstnamechanged = true; });
    connect(ButtonUnderlineName, &QToolButton::clicked, this, &TIndiForm::ButtonUnderlineNameClick);

    // Parents: father and mother side by side, the other parent families below.
    auto *parents = new QHBoxLayout;
    parents->setSpacing(3);
    auto parentPanel = [this, parents](bool isFather) {
        auto *panel = new QFrame(this);
        panel->setObjectName(isFather ? QStringLiteral("FatherPanel") : QStringLiteral("MotherPanel"));
        // Two lines: the heading with the relation and the button, the name below.
        auto *l = new QGridLayout(panel);
        l->setContentsMargins(2, 0, 2, 0);
        l->setHorizontalSpacing(6);
        l->setVerticalSpacing(0);
        QLabel *caption = NewPlainLabel(GetText(isFather ? 5000 : 5001), panel);
        caption->setObjectName(isFather ? QStringLiteral("LabelFather") : QStringLiteral("LabelMother"));
        auto *name = new QLabel(panel);
        name->setObjectName(isFather ? QStringLiteral("Father") : QStringLiteral("Mother"));
        name->setTextFormat(Qt::RichText);
        name->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        auto *rel = new QLabel(panel);
        rel->setObjectName(isFather ? QStringLiteral("FatherRelation") : QStringLiteral("MotherRelation"));
        rel->setTextFormat(Qt::RichText);
        auto *home = new QLabel(panel);
        home->setObjectName(isFather ? QStringLiteral("FatherToHome") : QStringLiteral("MotherToHome"));
        home->setPixmap(homePicture(238));
        home->hide();
        auto *button = new QToolButton(panel);
        button->setObjectName(isFather ? QStringLiteral("ButtonFather") : QStringLiteral("ButtonMother"));
        button->setText(QStringLiteral("..."));
        auto *menu = new QMenu(button);
        QAction *select = menu->addAction(GetText(isFather ? 4210 : 4220));
        QAction *remove = menu->addAction(GetText(isFather ? 4212 : 4222));
        select->setObjectName(isFather ? QStringLiteral("SelectFather") : QStringLiteral("SelectMother"));
        remove->setObjectName(isFather ? QStringLiteral("RemoveFather") : QStringLiteral("RemoveMother"));
        menu->addSeparator();
        const int base = isFather ? 8130 : 8140;
        for (TChildRelation r : {csGenetic, csAdoptive, csStep, csFoster, csUnknown, csUnsecured}) {
            QAction *a = menu->addAction(GetText(base + r));
            a->setData(int(r));
            connect(a, &QAction::triggered, this, [this, isFather, r] {
                if (isFather)
                    FatherRelationMenuClick(r);
                else
                    MotherRelationMenuClick(r);
            });
        }
        if (isFather) {
            connect(select, &QAction::triggered, this, &TIndiForm::ButtonSelectFatherClick);
            connect(remove, &QAction::triggered, this, &TIndiForm::ButtonDeleteFatherClick);
            connect(button, &QToolButton::clicked, this, &TIndiForm::ButtonSelectFatherClick);
            connect(name, &QLabel::linkActivated, this, &TIndiForm::GotoFatherClick);
        } else {
            connect(select, &QAction::triggered, this, &TIndiForm::ButtonSelectMotherClick);
            connect(remove, &QAction::triggered, this, &TIndiForm::ButtonDeleteMotherClick);
            connect(button, &QToolButton::clicked, this, &TIndiForm::ButtonSelectMotherClick);
            connect(name, &QLabel::linkActivated, this, &TIndiForm::GotoMotherClick);
        }
        l->addWidget(caption, 0, 0);
        l->addWidget(rel, 0, 1);
        l->addWidget(button, 0, 2, Qt::AlignRight);
        l->addWidget(name, 1, 0, 1, 2);
        l->addWidget(home, 1, 2, Qt::AlignRight);
        l->setColumnStretch(1, 1);
        parents->addWidget(panel);
        (isFather ? LabelFather : LabelMother) = caption;
        (isFather ? Father : Mother) = name;
        (isFather ? FatherRelation : MotherRelation) = rel;
        (isFather ? FatherToHome : MotherToHome) = home;
        (isFather ? ButtonFather : ButtonMother) = button;
        (isFather ? FatherMenu : MotherMenu) = menu;
        (isFather ? FatherPanel : MotherPanel) = panel;
    };
    parentPanel(true);
    parentPanel(false);
    MoreParents = new QToolButton(this);
    MoreParents->setObjectName(QStringLiteral("MoreParents"));
    MoreParents->setText(GetText(3233));
    connect(MoreParents, &QToolButton::clicked, this, &TIndiForm::MoreParentsClick);
    MoreParentsArrow = NewPlainLabel(QStringLiteral("\u25b8"), this);
    MoreParentsArrow->setObjectName(QStringLiteral("MoreParentsArrow"));
    parents->addSpacing(3);
    parents->addWidget(MoreParentsArrow);
    parents->addWidget(MoreParents);
    top->addLayout(parents);

    auto *otherParents = new QHBoxLayout;
    OtherParents = new TIndiListWidget(ilParents, this);
    OtherParents->setObjectName(QStringLiteral("OtherParents"));
    OtherParents->setMaximumHeight(48);
    OtherParents->OnDrop = [this](TIndiListKind from, int fromRow, int toRow) { ParentsDrop(from, fromRow, toRow); };
    connect(OtherParents, &QListWidget::itemClicked, this, &TIndiForm::OtherParentsClick);
    connect(OtherParents, &QListWidget::currentRowChanged, this, [this] { OtherParentsClick(); });
    AddParents = toolButton(this, QStringLiteral("AddParents"), QStringLiteral("+"));
    DeleteParents = toolButton(this, QStringLiteral("DeleteParents"), QStringLiteral("-"));
    connect(AddParents, &QToolButton::clicked, this, &TIndiForm::AddParentsClick);
    connect(DeleteParents, &QToolButton::clicked, this, &TIndiForm::DeleteParentsClick);
    MenuOtherParents = new QMenu(this);
    OtherParents->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OtherParents, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        MenuOtherParents->clear();
        const int sel = SelectedParents();
        MenuOtherParents->addAction(GetText(4230), this, &TIndiForm::AddParentsClick);
        QAction *del = MenuOtherParents->addAction(GetText(4231), this, &TIndiForm::DeleteParentsClick);
        del->setEnabled(sel >= 0);
        MenuOtherParents->addSeparator();
        QAction *up = MenuOtherParents->addAction(GetText(1926), this, &TIndiForm::ParentsMoveUpClick);
        QAction *down = MenuOtherParents->addAction(GetText(1927), this, &TIndiForm::ParentsMoveDownClick);
        up->setEnabled(sel > 0);
        down->setEnabled(sel >= 0 && sel < OtherParents->count() - 1);
        MenuOtherParents->popup(OtherParents->viewport()->mapToGlobal(p));
    });
    otherParents->addWidget(OtherParents, 1);
    auto *opButtons = new QVBoxLayout;
    opButtons->addWidget(AddParents);
    opButtons->addWidget(DeleteParents);
    otherParents->addLayout(opButtons);
    parents->addLayout(otherParents, 1);
    parents->addStretch(0);
    for (QWidget *w : std::initializer_list<QWidget *>{OtherParents, AddParents, DeleteParents}) w->hide();

    QBoxLayout *body = personLayout;
    IndiPageControl = new QTabWidget(this);
    IndiPageControl->setObjectName(QStringLiteral("IndiPageControl"));
    auto *sheetData = new QWidget;
    BuildRows(sheetData, false);
    IndiPageControl->addTab(sheetData, GetText(5040));
    BuildPages(false);
    body->addWidget(IndiPageControl, 3);

    auto *right = new QVBoxLayout(MarriagePanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(4);
    auto *marrHead = new QHBoxLayout;
    LabelMarriages = NewPlainLabel(GetText(5020), this);
    QLabel *labelMarriages = LabelMarriages;
    labelMarriages->setObjectName(QStringLiteral("LabelMarriages"));
    ButtonAddMarriage = toolButton(this, QStringLiteral("ButtonAddMarriage"), QStringLiteral("+"));
    ButtonDeleteMarriage = toolButton(this, QStringLiteral("ButtonDeleteMarriage"), QStringLiteral("-"));
    ButtonGotoMarried = toolButton(this, QStringLiteral("ButtonGotoMarried"), QStringLiteral("\u2192"));
    ButtonGotoMarried->setToolTip(PlainToolTip(GetText(4241)));
    marrHead->addWidget(labelMarriages, 1);
    marrHead->addWidget(ButtonAddMarriage);
    marrHead->addWidget(ButtonDeleteMarriage);
    marrHead->addWidget(ButtonGotoMarried);
    right->addLayout(marrHead);
    connect(ButtonAddMarriage, &QToolButton::clicked, this, &TIndiForm::ButtonAddMarriageClick);
    connect(ButtonDeleteMarriage, &QToolButton::clicked, this, &TIndiForm::ButtonDeleteMarriageClick);
    connect(ButtonGotoMarried, &QToolButton::clicked, this, &TIndiForm::ButtonGotoMarriedClick);
    Marriages = new TIndiListWidget(ilMarriages, this);
    Marriages->setObjectName(QStringLiteral("Marriages"));
    Marriages->alsoAccepts = {ilChildren};
    Marriages->SetNoItemsTag(5029);
    Marriages->OnHotkeyAdd = [this](TQuorListBox *) { ButtonAddMarriageClick(); };
    Marriages->OnHotkeyDelete = [this](TQuorListBox *) {
        if (currentMarr()) ButtonDeleteMarriageClick();
    };
    Marriages->OnHotkeyEdit = [this](TQuorListBox *) {
        if (currentMarr()) ButtonGotoMarriedClick();
    };
    Marriages->setItemDelegate(new TIndiItemDelegate(Marriages));
    Marriages->setMouseTracking(true);
    Marriages->OnDrop = [this](TIndiListKind from, int fromRow, int toRow) { MarriagesDrop(from, fromRow, toRow); };
    connect(Marriages, &QListWidget::itemClicked, this, [this] { SetMarriage(); });
    connect(Marriages, &QListWidget::currentRowChanged, this, [this] { SetMarriage(); });
    connect(Marriages, &QListWidget::itemDoubleClicked, this, &TIndiForm::ButtonGotoMarriedClick);
    MenuEditMarriages = new QMenu(this);
    Marriages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Marriages, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        MenuEditMarriages->clear();
        const int sel = Marriages->currentRow();
        const bool has = currentMarr() != nullptr;
        MenuEditMarriages->addAction(GetText(4241), this, &TIndiForm::ButtonGotoMarriedClick)->setEnabled(has);
        MenuEditMarriages->addAction(GetText(4240), this, &TIndiForm::ButtonAddMarriageClick);
        MenuEditMarriages->addAction(GetText(4242), this, &TIndiForm::ButtonDeleteMarriageClick)->setEnabled(has);
        MenuEditMarriages->addSeparator();
        MenuEditMarriages->addAction(GetText(1926), this, &TIndiForm::MarriageMoveUpClick)->setEnabled(has && sel > 0);
        MenuEditMarriages->addAction(GetText(1927), this, &TIndiForm::MarriageMoveDownClick)
            ->setEnabled(has && sel < Marriages->count() - 1);
        MenuEditMarriages->addSeparator();
        QAction *m11 = MenuEditMarriages->addAction(GetText(4245), this, [this] { MarkPartnerForMerge(true); });
        QAction *m21 = MenuEditMarriages->addAction(GetText(4246), this, [this] { MarkPartnerForMerge(false); });
        m11->setObjectName(QStringLiteral("mark11"));
        m21->setObjectName(QStringLiteral("mark21"));
        m11->setEnabled(has);
        m21->setEnabled(has);
        MenuEditMarriages->popup(Marriages->viewport()->mapToGlobal(p));
    });
    right->addWidget(Marriages);
    MarriagePageControl = new QTabWidget(this);
    auto *sheetMDates = new QWidget;
    BuildRows(sheetMDates, true);
    {
        LabelMarriageStatus = NewPlainLabel(GetText(5047), sheetMDates);
        LabelMarriageStatus->setObjectName(QStringLiteral("LabelMarriageStatus"));
        MarriageStatus = new QToolButton(sheetMDates);
        MarriageStatus->setObjectName(QStringLiteral("MarriageStatus"));
        MarriageStatus->setPopupMode(QToolButton::InstantPopup);
        MarriageStatusMenu = new QMenu(MarriageStatus);
        for (int tag : {8121, 8123, 8122, 8120, 0, 8124}) {
            if (!tag) {
                MarriageStatusMenu->addSeparator();
                continue;
            }
            QAction *a = MarriageStatusMenu->addAction(GetText(tag));
            a->setData(tag - 8120);
            connect(a, &QAction::triggered, this,
                    [this, tag] { MarriageStatusMenuClick(TMarriageStatus(tag - 8120)); });
        }
        MarriageStatus->setMenu(MarriageStatusMenu);
        // Placed below the family rows by AlignRows.
    }
    MarriagePageControl->addTab(sheetMDates, GetText(5040));
    BuildPages(true);
    right->addWidget(MarriagePageControl);

    auto *childHead = new QHBoxLayout;
    LabelChildren = NewPlainLabel(GetText(5030), this);
    QLabel *labelChildren = LabelChildren;
    labelChildren->setObjectName(QStringLiteral("LabelChildren"));
    NumChildren = NewPlainLabel(this);
    NumChildren->setObjectName(QStringLiteral("NumChildren"));
    ButtonAddChild = toolButton(this, QStringLiteral("ButtonAddChild"), QStringLiteral("+"));
    ButtonDeleteChild = toolButton(this, QStringLiteral("ButtonDeleteChild"), QStringLiteral("-"));
    ButtonGotoChild = toolButton(this, QStringLiteral("ButtonGotoChild"), QStringLiteral("\u2192"));
    ButtonGotoChild->setToolTip(PlainToolTip(GetText(4251)));
    childHead->addWidget(labelChildren);
    childHead->addWidget(NumChildren, 1);
    childHead->addWidget(ButtonAddChild);
    childHead->addWidget(ButtonDeleteChild);
    childHead->addWidget(ButtonGotoChild);
    auto *childrenLayout = new QVBoxLayout(ChildrenPanel);
    childrenLayout->setContentsMargins(0, 0, 0, 0);
    childrenLayout->setSpacing(4);
    childrenLayout->addLayout(childHead);
    connect(ButtonAddChild, &QToolButton::clicked, this, &TIndiForm::ButtonAddChildClick);
    connect(ButtonDeleteChild, &QToolButton::clicked, this, &TIndiForm::ButtonDeleteChildClick);
    connect(ButtonGotoChild, &QToolButton::clicked, this, &TIndiForm::ButtonGotoChildClick);
    Children = new TIndiListWidget(ilChildren, this);
    Children->setObjectName(QStringLiteral("Children"));
    Children->SetNoItemsTag(5039);
    Children->OnHotkeyAdd = [this](TQuorListBox *) { ButtonAddChildClick(); };
    Children->OnHotkeyDelete = [this](TQuorListBox *) {
        if (Children->currentRow() >= 0 && currentMarr()) ButtonDeleteChildClick();
    };
    Children->OnHotkeyEdit = [this](TQuorListBox *) {
        if (Children->currentRow() >= 0) ButtonGotoChildClick();
    };
    Children->setItemDelegate(new TIndiItemDelegate(Children));
    Children->setMouseTracking(true);
    Children->OnDrop = [this](TIndiListKind from, int fromRow, int toRow) { ChildrenDrop(from, fromRow, toRow); };
    connect(Children, &QListWidget::itemDoubleClicked, this, &TIndiForm::ButtonGotoChildClick);
    connect(Children, &QListWidget::currentRowChanged, this,
            [this] { ButtonDeleteChild->setEnabled(Children->currentRow() >= 0 && currentMarr()); });
    MenuEditChildren = new QMenu(this);
    Children->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Children, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        MenuEditChildren->clear();
        const int sel = Children->currentRow();
        const bool has = sel >= 0;
        MenuEditChildren->addAction(GetText(4251), this, &TIndiForm::ButtonGotoChildClick)->setEnabled(has);
        MenuEditChildren->addAction(GetText(4250), this, &TIndiForm::ButtonAddChildClick);
        MenuEditChildren->addAction(GetText(4252), this, &TIndiForm::ButtonDeleteChildClick)
            ->setEnabled(ButtonDeleteChild->isEnabled());
        MenuEditChildren->addSeparator();
        MenuEditChildren->addAction(GetText(1926), this, &TIndiForm::MoveChildUpClick)->setEnabled(sel > 0);
        MenuEditChildren->addAction(GetText(1927), this, &TIndiForm::MoveChildDownClick)
            ->setEnabled(has && sel < Children->count() - 1);
        MenuEditChildren->addSeparator();
        QAction *m12 = MenuEditChildren->addAction(GetText(4255), this, [this] { MarkChildForMerge(true); });
        QAction *m22 = MenuEditChildren->addAction(GetText(4256), this, [this] { MarkChildForMerge(false); });
        m12->setObjectName(QStringLiteral("mark12"));
        m22->setObjectName(QStringLiteral("mark22"));
        m12->setEnabled(has);
        m22->setEnabled(has);
        MenuEditChildren->popup(Children->viewport()->mapToGlobal(p));
    });
    childrenLayout->addWidget(Children, 1);
    {
        // Person and partners side by side, the children below.
        auto *middle = new QHBoxLayout;
        middle->setSpacing(6);
        middle->addWidget(PersonPanel);
        middle->addWidget(MarriagePanel);
        middle->addStretch(1);
        top->addLayout(middle);
        top->addWidget(ChildrenPanel, 1);
        for (QListWidget *l : std::initializer_list<QListWidget *>{Marriages, Children})
            l->viewport()->installEventFilter(this);
        for (QLabel *l : {Father, Mother}) l->installEventFilter(this);
    }

    // The field menu of every name, date, place and type field.
    MenuDateEdit = new QMenu(this);
    FirstName->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FirstName, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { ShowFirstNameMenu(FirstName->mapToGlobal(p)); });
    for (QLineEdit *e : {static_cast<QLineEdit *>(Lastname)}) {
        e->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(e, &QWidget::customContextMenuRequested, this,
                [this, e](const QPoint &p) { ShowFieldMenu(e, e->mapToGlobal(p)); });
    }
    for (auto *rows : {&IndiEventEditors[0], &FamEventEditors[0]}) {
        const int n = rows == &IndiEventEditors[0] ? 8 : 4;
        for (int i = 0; i < n; ++i)
            for (QLineEdit *e : {rows[i].Date, static_cast<QLineEdit *>(rows[i].Place),
                                 static_cast<QLineEdit *>(rows[i].Type)}) {
                e->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(e, &QWidget::customContextMenuRequested, this,
                        [this, e](const QPoint &p) { ShowFieldMenu(e, e->mapToGlobal(p)); });
            }
    }
    // Rows of no code stay hidden until a person is shown.
    for (int n = 1; n <= 8; ++n) SetupEventEditor(1, n);
    for (int n = 1; n <= 4; ++n) SetupEventEditor(2, n);
    RouteRecordDrops();
    IndiForm = this;
    RestoreFormDimensions(QStringLiteral("Indi"), this);
}

TIndiForm::~TIndiForm()
{
    if (IndiForm == this) IndiForm = nullptr;
    if (MainWindow()) MainWindow()->WindowClosed(this);
}

void TIndiForm::BuildRows(QWidget *page, bool family)
{
    // The rows are placed by AlignRows whenever the page changes its size.
    (family ? SheetMDates : SheetData) = page;
    page->setObjectName(family ? QStringLiteral("SheetMDates") : QStringLiteral("SheetData"));
    page->installEventFilter(this);
    const int n = family ? 4 : 8;
    for (int i = 0; i < n; ++i) {
        TEventEditorRow &row = family ? FamEventEditors[size_t(i)] : IndiEventEditors[size_t(i)];
        const QString num = QString::number(i + 1);
        const QString prefix = family ? QStringLiteral("FamEvent") : QStringLiteral("IndiEvent");
        row.Caption = NewPlainLabel(page);
        row.Caption->setObjectName((family ? QStringLiteral("LabelFamEvent") : QStringLiteral("LabelIndiEvent")) + num);
        row.Date = new QLineEdit(page);
        row.Date->setObjectName(prefix + num + QStringLiteral("Date"));
        row.Date->setMaxLength(200);
        row.In = NewPlainLabel(GetText(5049), page);
        row.In->setObjectName((family ? QStringLiteral("LabelInM") : QStringLiteral("LabelIn")) + num);
        row.Place = new TQuorSmartEdit(page);
        row.Place->setObjectName(prefix + num + QStringLiteral("Field2"));
        row.Type = new TQuorSmartEdit(page);
        row.Type->setObjectName(prefix + num + QStringLiteral("Type"));
        row.Detail = new QToolButton(page);
        row.Detail->setObjectName(prefix + num + QStringLiteral("Detail"));
        row.Detail->setText(QStringLiteral("..."));
        connect(row.Detail, &QToolButton::clicked, this, [this, family, i] {
            if (family)
                EditFirstMarriageEvent(RowCode(2, i + 1));
            else
                EditFirstEvent(RowCode(1, i + 1));
        });
        row.In->setAlignment(Qt::AlignCenter);
        QLineEdit *date = row.Date;
        connect(date, &QLineEdit::editingFinished, this, [this, date] { DayExit(date); });
        connect(row.Place, &QLineEdit::editingFinished, this, &TIndiForm::LocationExit);
        row.Place->OnBuildItems = [this](TQuorSmartEdit *e, const QString &s) {
            e->Items = EditorPlaceNames().Complete(currenttree, s);
        };
        if (!family) {
            row.Type->OnBuildItems = [this, i](TQuorSmartEdit *e, const QString &s) {
                if (s.size() >= 3 && currentindi)
                    e->Items = CollectEventTypes(RowCode(1, i + 1), currentindi, s, currenttree);
            };
        }
    }
}

QString TIndiForm::TypedPlace(const TEventEditorRow &row, const QString &stored) const
{
    // A place shown without its empty levels keeps them while it is not changed.
    const QString place = PlaceFromDisplayText(row.Place->text(), stored);
    if (place == stored) return place;
    // A name picked from the completion names the place it was offered for; a new
    // one is offered from now on.
    const QString name = EditorPlaceNames().StoredName(currenttree, place);
    EditorPlaceNames().AddName(currenttree, name);
    return name;
}

TIndiForm *OpenIndiForm()
{
    if (!IndiForm) new TIndiForm;
    return IndiForm;
}

void TIndiForm::EditMainNameButtonClick()
{
    if (!currentindi || !StillInTree()) return;
    GetIndividual();
    EditPersonNames(currentindi);
    ReloadIndividual();
}

// ------------------------------------------------------------------ helpers

TEventCode TIndiForm::RowCode(int indifam, int num) const
{
    if (indifam == 1 && num >= 1 && num <= 8) return IndiQuickEvents[size_t(num - 1)];
    if (indifam == 2 && num >= 1 && num <= 4) return FamQuickEvents[size_t(num - 1)];
    return evNONE;
}

TRecordWithEvents *TIndiForm::RowRecord(int indifam) const
{
    return indifam == 1 ? static_cast<TRecordWithEvents *>(currentindi)
                        : static_cast<TRecordWithEvents *>(currentMarr());
}

// A person deleted behind the editor's back is never written to.
bool TIndiForm::StillInTree() const
{
    return currentindi && currenttree && CurrentTree() == currenttree && shownIndi.get() == currentindi;
}

TRecord *TIndiForm::EditedRecord() const
{
    return currentindi;
}

void TIndiForm::ShowRecord(TRecord *rec, TRecord *selected)
{
    auto *fam = dynamic_cast<TFamily *>(selected);
    auto *indi = dynamic_cast<TIndividual *>(rec);
    // A family: its husband (else its wife) with that partnership selected.
    if (auto *f = dynamic_cast<TFamily *>(rec)) {
        fam = f;
        indi = f->Husband ? f->Husband : f->wife;
    }
    if (indi && indi == currentindi && StillInTree()) {
        GetIndividual();
        SetMarriages(fam);
    } else {
        SetIndividual(indi, fam);
    }
    if (!indi) return;
    show();
    raise();
    activateWindow();
}

TFamily *TIndiForm::currentMarr() const
{
    if (!currentindi) return nullptr;
    QListWidgetItem *item = Marriages->currentItem();
    if (!item) return nullptr;
    auto *fam = static_cast<TFamily *>(item->data(Qt::UserRole).value<void *>());
    // Only a family the person still belongs to.
    for (int i = 0; i < currentindi->MarriageCount(); ++i)
        if (currentindi->GetMarriage(i) == fam) return fam;
    return nullptr;
}

int TIndiForm::PersonImageIndex() const
{
    return personImage;
}

int TIndiForm::NamesButtonImageIndex() const
{
    return namesImage;
}

// ------------------------------------------------------------------ loading

void TIndiForm::SetIndividual(TIndividual *indi, TFamily *selectfamily)
{
    if (currentindi) GetIndividual();
    if (FirstName->hasFocus()) Lastname->setFocus();
    ++loadSerial;
    reloadPending = false;
    currentindi = indi;
    currenttree = indi ? indi->Tree() : nullptr;
    shownIndi.reset(indi);
    shownKeys.clear();
    WatchTree(currenttree);
    GatherEditorPlaceNamesAhead(currenttree);
    if (!indi) {
        ClearShown();
        StartPortrait();
        DateCheck(false);
        return;
    }

    indi->SortEventsByDate();
    setWindowTitle(PlainWindowTitle(StripCallNameMarks(indi->Fullname())));
    Lastname->setText(indi->GetLastName());
    Lastname->setCursorPosition(0);
    loadedLastName = Lastname->text();
    SetRichEditCallName(FirstName, indi->GetFirstName());
    loadedFirstName = GetRichEditCallName(FirstName);
    firstnamechanged = false;

    namesImage = indi->NameCount() > 1 ? 21 : 20;
    EditMainNameButton->setProperty("imageIndex", namesImage);
    EditMainNameButton->setText(indi->NameCount() > 1 ? QStringLiteral("\u2261+") : QStringLiteral("\u2261"));
    const QString sex = indi->sex();
    personImage = sex == u"M" ? 141 : sex == u"F" ? 142 : 143;
    {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        const QColor c = personImage == 141 ? QColor(70, 110, 200) : personImage == 142 ? QColor(200, 80, 120)
                                                                                         : QColor(140, 140, 140);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(10, 3, 12, 12));
        p.drawRoundedRect(QRect(5, 16, 22, 14), 6, 6);
        if (indi->Tree() && indi->Tree()->HomeIndividual == indi) p.drawPixmap(16, 18, homePicture(234));
        PersonButton->setIcon(QIcon(pm));
    }
    PersonButton->setProperty("imageIndex", personImage);

    for (int n = 1; n <= 8; ++n) SetupEventEditor(1, n);
    FillEventList();
    RebuildNotesIndi();
    RebuildMediaIndi(nullptr);
    RebuildSourcesIndi();

    for (int i = 0; i < indi->ChildOfFamilies.Count(); ++i)
        if (TFamily *f = indi->ChildOfFamilies.GetItem(i)) f->Check();
    LoadParents();

    SetMarriages(selectfamily);
    if (MainWindow()) MainWindow()->CurrentIndiChanged();
    UpdateChangeDate();
    if (IMainWindow *main = MainWindow(); main && !main->RibbonImage(namesImage).isNull())
        EditMainNameButton->setIcon(main->RibbonImage(namesImage));
    CheckTasks();
    DateCheck(false);
}

void TIndiForm::ClearShown()
{
    currentindi = nullptr;
    currenttree = nullptr;
    shownIndi.reset();
    shownFamily.reset();
    shownKeys.clear();
    homeAncestors.clear();
    hide();
    setWindowTitle(QString());
    Lastname->clear();
    FirstName->SetCallNameText(QString());
    for (QLabel *l : {Father, Mother, FatherRelation, MotherRelation}) {
        l->clear();
        l->setToolTip(QString());
    }
    FatherToHome->hide();
    MotherToHome->hide();
    ButtonFather->setPopupMode(QToolButton::DelayedPopup);
    ButtonMother->setPopupMode(QToolButton::DelayedPopup);
    ButtonFather->setMenu(nullptr);
    ButtonMother->setMenu(nullptr);
    DropRecordItems();
    for (TEventEditorRow &row : IndiEventEditors) {
        row.Date->clear();
        row.Place->clear();
    }
    for (TEventEditorRow &row : FamEventEditors) {
        row.Date->clear();
        row.Place->clear();
    }
    RebuildPages();
    NumChildren->clear();
}

void TIndiForm::DropRecordItems()
{
    for (QListWidget *l : std::initializer_list<QListWidget *>{OtherParents, Marriages, Children}) {
        const QSignalBlocker b(l);
        l->clear();
    }
}

QMessageBox::StandardButton TIndiForm::Ask(const QString &text, QMessageBox::StandardButtons buttons)
{
    if (IndiMessageHook) return IndiMessageHook(text, buttons);
    return PlainMessageBox(this, QMessageBox::Question, QStringLiteral("Zolt!"), text, buttons);
}

void TIndiForm::Refuse(const QString &text)
{
    if (IndiMessageHook) {
        IndiMessageHook(text, QMessageBox::Ok);
        return;
    }
    PlainMessageBox(this, QMessageBox::Warning, QStringLiteral("Zolt!"), text, QMessageBox::Ok);
}

void TIndiForm::RefuseLink(int why)
{
    Refuse(GetText(why));
}

QString TIndiForm::PersonNames() const
{
    return currentindi ? currentindi->namefirstlast() : QString();
}

// ------------------------------------------------------------------ parents

namespace
{
QString relationHtml(int base, TChildRelation rel)
{
    const QString text = HtmlEscaped(GetText(base + int(rel)));
    if (rel == csUnsecured) return QStringLiteral("<font color=\"#800000\">") + text + QStringLiteral("</font>");
    return text;
}

void setParentLabel(QLabel *name, QLabel *relation, const TIndividual *parent, int base, TChildRelation rel)
{
    QPalette pal = name->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Active, QPalette::WindowText));
    if (parent) {
        name->setText(QStringLiteral("<a href=\"#\">") + parent->namehtml() + QStringLiteral("</a>"));
        name->setToolTip(PlainToolTip(parent->InfoTip()));
        relation->setText(relationHtml(base, rel));
        relation->setProperty("relation", int(rel));
    } else {
        name->setText(QStringLiteral("<font color=\"#808080\">") + HtmlEscaped(GetText(8100)) + QStringLiteral("</font>"));
        name->setToolTip(QString());
        relation->clear();
        relation->setProperty("relation", QVariant());
    }
}
} // namespace

void TIndiForm::LoadParents()
{
    TIndividual *indi = currentindi;
    TFamTree *tree = currenttree;
    const TIndividual *home = tree ? tree->HomeIndividual : nullptr;
    const TIndividual *father = indi->father();
    const TIndividual *mother = indi->mother();
    FatherToHome->setVisible(father && home && (father == home || IsSelfOrDescendant(father, home)));
    MotherToHome->setVisible(mother && home && (mother == home || IsSelfOrDescendant(mother, home)));
    ButtonFather->setMenu(father ? FatherMenu : nullptr);
    ButtonMother->setMenu(mother ? MotherMenu : nullptr);
    ButtonFather->setPopupMode(father ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    ButtonMother->setPopupMode(mother ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    ButtonFather->setProperty("imageIndex", father && father->sex_code() == female ? 10 : 9);
    ButtonMother->setProperty("imageIndex", mother && mother->sex_code() == male ? 9 : 10);

    const int n = indi->ChildOfFamilies.Count();
    // Once opened, the list stays open for the next persons.
    const bool open = n > 1 || !OtherParents->isHidden();
    MoreParents->setVisible(n == 1 && !open);
    MoreParentsArrow->setVisible(n == 1 && !open);
    {
        const QSignalBlocker b(OtherParents);
        OtherParents->clear();
        for (int i = 0; i < n; ++i) {
            TFamily *f = indi->ChildOfFamilies.GetItem(i);
            auto *item = new QListWidgetItem(f ? f->Names() : QString(), OtherParents);
            item->setData(IndiItemRecordRole, QVariant::fromValue<void *>(f));
        }
        if (n > 0) OtherParents->setCurrentRow(0);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{OtherParents, AddParents, DeleteParents}) w->setVisible(open);
    DeleteParents->setEnabled(n > 0);
    ShowParentLabels(n > 0 ? 0 : -1);
}

void TIndiForm::ShowParentLabels(int index)
{
    const TFamily *fam = currentindi ? currentindi->ChildOfFamilies.GetItem(index) : nullptr;
    const int c = fam ? fam->Children->IndexOf(currentindi) : -1;
    setParentLabel(Father, FatherRelation, fam ? fam->Husband : nullptr, 8130,
                   c >= 0 ? fam->Children->GetFRel(c) : csUnknown);
    setParentLabel(Mother, MotherRelation, fam ? fam->wife : nullptr, 8140,
                   c >= 0 ? fam->Children->GetMRel(c) : csUnknown);
    if (fam) {
        shownKeys.insert(RecordKey(fam));
        if (fam->Husband) shownKeys.insert(RecordKey(fam->Husband));
        if (fam->wife) shownKeys.insert(RecordKey(fam->wife));
    }
}

int TIndiForm::SelectedParents() const
{
    if (!currentindi) return -1;
    const int r = OtherParents->currentRow();
    if (r >= 0 && r < currentindi->ChildOfFamilies.Count()) return r;
    return currentindi->ChildOfFamilies.isEmpty() ? -1 : 0;
}

void TIndiForm::OtherParentsClick()
{
    if (!currentindi) return;
    ShowParentLabels(SelectedParents());
    DeleteParents->setEnabled(OtherParents->currentRow() >= 0);
}

void TIndiForm::MoreParentsClick()
{
    for (QWidget *w : std::initializer_list<QWidget *>{OtherParents, AddParents, DeleteParents}) w->show();
    MoreParents->hide();
    MoreParentsArrow->hide();
}

void TIndiForm::SetParents(int index, TIndividual *father, TIndividual *mother, TChildRelation frel,
                           TChildRelation mrel)
{
    if (!currentindi) return;
    ::SetParents(currentindi, index, father, mother, frel, mrel);
}

void TIndiForm::CoSelectParent(int parents_idx)
{
    if (!currentindi) return;
    TFamily *fam = currentindi->ChildOfFamilies.GetItem(parents_idx);
    if (!fam) return;
    const bool knownFather = fam->Husband != nullptr;
    TIndividual *p = knownFather ? fam->Husband : fam->wife;
    if (!p) return;
    const QList<TIndividual *> partners = OtherParentCandidates(currentindi, p);
    TIndividual *q = nullptr;
    if (partners.size() == 1) {
        QString text = GetText(knownFather ? 5097 : 5096);
        text.replace(QStringLiteral("%INDI%"), partners.first()->namefirstlast());
        if (Ask(text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) q = partners.first();
    } else if (partners.size() > 1) {
        TCoSelectForm dialog(false, MainWindow() ? MainWindow()->Widget() : this);
        dialog.Setup(windowTitle(), knownFather ? 5099 : 5098, partners);
        const QList<TIndividual *> chosen = dialog.Run();
        if (!chosen.isEmpty()) q = chosen.first();
    }
    if (!q || !currentindi) return;
    if (knownFather)
        SetParents(parents_idx, p, q, csGenetic, csGenetic);
    else
        SetParents(parents_idx, q, p, csGenetic, csGenetic);
    ReloadIndividual();
}

namespace
{
// Why a chosen parent or child is refused; 0 when it is not.
int refusal(TLinkCheck check)
{
    switch (check) {
    case TLinkCheck::Self: return 5095;
    case TLinkCheck::OwnAncestor: return 5093;
    case TLinkCheck::BothSides: return 5091;
    case TLinkCheck::Ok: break;
    }
    return 0;
}
} // namespace

void TIndiForm::RefuseParent(TLinkCheck check, const TIndividual *person, const TIndividual *chosen)
{
    const int why = refusal(check);
    if (why == 5093)
        Refuse(GetText(5093).arg(chosen->namefirstlast(), person->namefirstlast()));
    else if (why == 5091)
        Refuse(GetText(5091).arg(chosen->namefirstlast()));
    else if (why)
        RefuseLink(why);
}

void TIndiForm::ButtonSelectFatherClick()
{
    GetIndividual();
    if (!currentindi) return;
    TIndividual *person = currentindi;
    // The other parent of the parents shown: never the same person on both sides.
    const auto otherParent = [this, person]() -> const TIndividual * {
        const TFamily *f = person->ChildOfFamilies.GetItem(SelectedParents());
        return f ? f->wife : nullptr;
    };
    const TIndividual *other = otherParent();
    TIndividual *chosen = SelectIndividual(modeBoth, GetText(3310) + u' ' + PersonNames(), genderMale, QString(),
                                           person->GetLastName(), person->father(), [person, other](const TIndividual *p) {
                                               return CheckParentChoice(person, p, other) != TLinkCheck::Ok;
                                           });
    if (!chosen || currentindi != person) return;
    if (const TLinkCheck check = CheckParentChoice(person, chosen, otherParent()); check != TLinkCheck::Ok) {
        RefuseParent(check, person, chosen);
        return;
    }
    if (!person->ChildOfFamilies.isEmpty()) {
        const int idx = SelectedParents();
        TFamily *fam = person->ChildOfFamilies.GetItem(idx);
        const int c = fam->Children->IndexOf(person);
        SetParents(idx, chosen, fam->wife, csGenetic, c >= 0 ? fam->Children->GetMRel(c) : csUnknown);
        ReloadIndividual();
        TFamily *first = person->ChildOfFamilies.GetItem(0);
        if (first && !first->wife) CoSelectParent(0);
    } else {
        SetParents(0, chosen, nullptr, csGenetic, csUnknown);
        ReloadIndividual();
        CoSelectParent(0);
    }
}

void TIndiForm::ButtonSelectMotherClick()
{
    GetIndividual();
    if (!currentindi) return;
    TIndividual *person = currentindi;
    // The other parent of the parents shown: never the same person on both sides.
    const auto otherParent = [this, person]() -> const TIndividual * {
        const TFamily *f = person->ChildOfFamilies.GetItem(SelectedParents());
        return f ? f->Husband : nullptr;
    };
    const TIndividual *other = otherParent();
    TIndividual *chosen = SelectIndividual(modeBoth, GetText(3320) + u' ' + PersonNames(), genderFemale, QString(),
                                           QString(), person->mother(), [person, other](const TIndividual *p) {
                                               return CheckParentChoice(person, p, other) != TLinkCheck::Ok;
                                           });
    if (!chosen || currentindi != person) return;
    if (const TLinkCheck check = CheckParentChoice(person, chosen, otherParent()); check != TLinkCheck::Ok) {
        RefuseParent(check, person, chosen);
        return;
    }
    if (!person->ChildOfFamilies.isEmpty()) {
        const int idx = SelectedParents();
        TFamily *fam = person->ChildOfFamilies.GetItem(idx);
        const int c = fam->Children->IndexOf(person);
        SetParents(idx, fam->Husband, chosen, c >= 0 ? fam->Children->GetFRel(c) : csUnknown, csGenetic);
        ReloadIndividual();
        TFamily *first = person->ChildOfFamilies.GetItem(0);
        if (first && !first->Husband) CoSelectParent(0);
    } else {
        SetParents(0, nullptr, chosen, csUnknown, csGenetic);
        ReloadIndividual();
        CoSelectParent(0);
    }
}

void TIndiForm::ButtonDeleteFatherClick()
{
    GetIndividual();
    if (!currentindi) return;
    const int idx = SelectedParents();
    const TFamily *fam = currentindi->ChildOfFamilies.GetItem(idx);
    const TConfirmSubjectScope about(currentindi->namefirstlast());
    if (!fam || !fam->Husband || !ConfirmDeleteFather() || !currentindi) return;
    RemoveParent(currentindi, idx, true);
    ReloadIndividual();
}

void TIndiForm::ButtonDeleteMotherClick()
{
    GetIndividual();
    if (!currentindi) return;
    const int idx = SelectedParents();
    const TFamily *fam = currentindi->ChildOfFamilies.GetItem(idx);
    const TConfirmSubjectScope about(currentindi->namefirstlast());
    if (!fam || !fam->wife || !ConfirmDeleteMother() || !currentindi) return;
    RemoveParent(currentindi, idx, false);
    ReloadIndividual();
}

void TIndiForm::FatherRelationMenuClick(TChildRelation rel)
{
    const int idx = SelectedParents();
    if (!currentindi || idx < 0) return;
    currentindi->SetFatherRel(idx, rel);
    MarkTreeModified(currenttree);
    ShowParentLabels(idx);
}

void TIndiForm::MotherRelationMenuClick(TChildRelation rel)
{
    const int idx = SelectedParents();
    if (!currentindi || idx < 0) return;
    currentindi->SetMotherRel(idx, rel);
    MarkTreeModified(currenttree);
    ShowParentLabels(idx);
}

void TIndiForm::GotoFatherClick()
{
    const TFamily *fam = currentindi ? currentindi->ChildOfFamilies.GetItem(SelectedParents()) : nullptr;
    if (!fam || !fam->Husband) return;
    TIndividual *previous = currentindi;
    TFamily *f = const_cast<TFamily *>(fam);
    SetIndividual(fam->Husband, f);
    SetChildren(previous);
}

void TIndiForm::GotoMotherClick()
{
    const TFamily *fam = currentindi ? currentindi->ChildOfFamilies.GetItem(SelectedParents()) : nullptr;
    if (!fam || !fam->wife) return;
    TIndividual *previous = currentindi;
    TFamily *f = const_cast<TFamily *>(fam);
    SetIndividual(fam->wife, f);
    SetChildren(previous);
}

void TIndiForm::AddParentsClick()
{
    GetIndividual();
    if (!currentindi) return;
    AddParentFamily(currentindi);
    ReloadIndividual();
    MoreParentsClick();
    OtherParents->setCurrentRow(OtherParents->count() - 1);
}

void TIndiForm::DeleteParentsClick()
{
    GetIndividual();
    if (!currentindi) return;
    const int idx = OtherParents->currentRow();
    const TConfirmSubjectScope about(currentindi->namefirstlast());
    if (idx >= 0 && idx < currentindi->ChildOfFamilies.Count() && ConfirmDeleteParents() && currentindi)
        DeleteParentFamily(currentindi, idx);
    ReloadIndividual();
}

void TIndiForm::ParentsMoveUpClick()
{
    const int idx = OtherParents->currentRow();
    ParentsDrop(ilParents, idx, idx - 1);
}

void TIndiForm::ParentsMoveDownClick()
{
    const int idx = OtherParents->currentRow();
    ParentsDrop(ilParents, idx, idx + 1);
}

void TIndiForm::ParentsDrop(TIndiListKind from, int fromRow, int toRow)
{
    if (from != ilParents) return;
    GetIndividual();
    if (!currentindi) return;
    const int n = currentindi->ChildOfFamilies.Count();
    if (fromRow < 0 || fromRow >= n || toRow < 0 || toRow >= n || fromRow == toRow) return;
    MoveParentFamily(currentindi, fromRow, toRow);
    ReloadIndividual();
    OtherParents->setCurrentRow(toRow);
}

void TIndiForm::UpdateChangeDate()
{
    LabelChangeDate->setText(currentindi ? ChangeStampText(currentindi->Modification()) : QString());
}

void TIndiForm::SetupEventEditor(int indifam, int num)
{
    TEventEditorRow &row = indifam == 1 ? IndiEventEditors[size_t(num - 1)] : FamEventEditors[size_t(num - 1)];
    const TEventCode c = RowCode(indifam, num);
    const bool attr = isAttribute(c);
    row.Caption->setVisible(c != evNONE);
    row.Detail->setVisible(c != evNONE);
    row.In->setVisible((c != evNONE && !attr) || c == evRESI);
    const bool dated = (c != evNONE && c != evEVEN && !attr) || c == evRESI;
    row.Date->setVisible(dated);
    row.Place->setVisible(dated);
    row.Type->setVisible(c == evEVEN || (attr && c != evRESI));
    // Rows whose code changed since the texts were set get texts and places anew.
    if (row.Caption->text() != (c != evNONE ? (GetText(EventRowTextId(c, 0)) + u':').trimmed() : QString())) {
        SetRowTexts();
        DoAlign();
    }
    const TRecordWithEvents *r = RowRecord(indifam);
    if (r && c != evNONE) {
        row.Date->setText(r->GetPrimaryDateStr(c));
        row.Place->setText(PlaceDisplayText(r->GetPrimaryLocation(c)));
        row.Type->setText(r->GetPrimaryEventType(c));
    } else {
        row.Date->clear();
        row.Place->clear();
        row.Type->clear();
    }
    row.LoadedDate = row.Date->text();
    row.LoadedPlace = row.Place->text();
    row.LoadedType = row.Type->text();
    row.Date->setCursorPosition(0);
    row.Place->setCursorPosition(0);
}

void TIndiForm::SetMarriages(TFamily *selectfamily)
{
    {
        const QSignalBlocker b(Marriages);
        Marriages->clear();
        if (currentindi) {
            currentindi->SortMarriages();
            int select = -1;
            for (int i = 0; i < currentindi->MarriageCount(); ++i) {
                TFamily *fam = currentindi->GetMarriage(i);
                if (!fam) continue;
                const TIndividual *partner = currentindi->married_to(i);
                auto *item = new QListWidgetItem(partner ? partner->nameanddates() : GetText(8101), Marriages);
                item->setData(IndiItemRecordRole, QVariant::fromValue<void *>(fam));
                item->setData(IndiItemHtmlRole,
                              partner ? partner->nameanddateshtml() : HtmlEscaped(GetText(8101)));
                item->setData(IndiItemUncertainRole, fam->MarriageStatus == msUnsecured);
                shownKeys.insert(RecordKey(fam));
                if (partner) shownKeys.insert(RecordKey(partner));
                if (fam == selectfamily) select = Marriages->count() - 1;
            }
            if (!selectfamily && Marriages->count() > 0) select = 0;
            Marriages->setCurrentRow(select);
        }
    }
    SetMarriage();
    ButtonDeleteMarriage->setEnabled(currentMarr() != nullptr);
}

void TIndiForm::UpdateStatusButton()
{
    const TFamily *fam = currentMarr();
    const TMarriageStatus st = fam ? fam->MarriageStatus : msUnknown;
    MarriageStatus->setText(GetText(8120 + int(st)));
    MarriageStatus->setProperty("status", int(st));
    QPalette pal = MarriageStatus->palette();
    pal.setColor(QPalette::ButtonText, st == msUnsecured ? QColor(255, 0, 0) : LabelMarriageStatus->palette().color(QPalette::WindowText));
    MarriageStatus->setPalette(pal);
}

void TIndiForm::SetMarriage()
{
    TFamily *fam = currentMarr();
    shownFamily.reset(fam);
    MarriagePageControl->setEnabled(fam != nullptr);
    if (!fam) MarriagePageControl->setCurrentIndex(0);
    ButtonGotoMarried->setEnabled(fam && fam->Husband && fam->wife);
    if (fam) fam->SortEventsByDate();
    for (int n = 1; n <= 4; ++n) SetupEventEditor(2, n);
    for (int n = 0; n < 4; ++n) {
        const TEventEditorRow &row = FamEventEditors[size_t(n)];
        for (QWidget *w : std::initializer_list<QWidget *>{row.Caption, row.In, row.Detail}) w->setEnabled(fam != nullptr);
    }
    LabelMarriageStatus->setEnabled(fam != nullptr);
    MarriageStatus->setEnabled(fam != nullptr);
    UpdateStatusButton();
    FillEvents(true);
    RebuildNotesFam();
    RebuildMediaFam();
    RebuildSourcesFam();
    SetChildren(nullptr);
    DateCheck(false);
}

TFamily *TIndiForm::CreateMarriage(TIndividual *partner1, TIndividual *partner2)
{
    TFamTree *tree = currenttree ? currenttree : CurrentTree();
    TFamily *fam = ::CreateMarriage(tree, partner1, partner2);
    if (fam && currentindi && (partner1 == currentindi || partner2 == currentindi)) SetMarriages(fam);
    return fam;
}

void TIndiForm::CoSelectKids(TFamily *newparents)
{
    if (!currentindi || !newparents) return;
    const QList<TIndividual *> kids = KidsToOffer(currentindi, newparents);
    if (kids.isEmpty()) return;
    QList<TIndividual *> chosen;
    {
        TCoSelectForm dialog(true, MainWindow() ? MainWindow()->Widget() : this);
        dialog.Setup(windowTitle(), 5094, kids);
        chosen = dialog.Run();
    }
    if (chosen.isEmpty() || !currentindi) return;
    MoveKidsInto(currentindi, newparents, chosen);
    ReloadIndividual();
}

void TIndiForm::ButtonAddMarriageClick()
{
    GetIndividual();
    if (!currentindi) return;
    TIndividual *person = currentindi;
    TIndividual *chosen = SelectIndividual(modeBoth, GetText(3340) + u' ' + PersonNames(),
                                           person->sex_code() == male ? genderFemale : genderMale, QString(),
                                           QString(), nullptr, [person](const TIndividual *p) {
                                               return CheckPartnerChoice(person, p) != TLinkCheck::Ok;
                                           });
    if (!chosen || currentindi != person) return;
    if (CheckPartnerChoice(person, chosen) != TLinkCheck::Ok) {
        RefuseLink(5095);
        return;
    }
    TFamily *fam = CreateMarriage(person, chosen);
    if (!fam) return;
    if (!KidsToOffer(person, fam).isEmpty()) CoSelectKids(fam);
    MarkTreeModified(currenttree);
    if (currentindi == person) ReloadIndividualWith(fam);
}

void TIndiForm::ButtonDeleteMarriageClick()
{
    GetIndividual();
    TFamily *fam = currentMarr();
    if (!fam || !currentindi) return;
    const TIndividual *partner = fam->Husband == currentindi ? fam->wife : fam->Husband;
    const TConfirmSubjectScope about(partner ? partner->namefirstlast() : fam->Names());
    if (!ConfirmDeletePartner() || !currentindi || currentMarr() != fam) return;
    RemovePartner(currentindi, fam);
    SetMarriages(nullptr);
}

void TIndiForm::ButtonGotoMarriedClick()
{
    TFamily *fam = currentMarr();
    if (!fam || !fam->Husband || !fam->wife) return;
    TIndividual *other = fam->Husband == currentindi ? fam->wife : fam->Husband;
    TIndividual *child = SelectedChild();
    SetIndividual(other, fam);
    SetChildren(child);
}

void TIndiForm::MarriageStatusMenuClick(TMarriageStatus status)
{
    TFamily *fam = currentMarr();
    if (!fam) return;
    if (fam->MarriageStatus != status) {
        fam->MarriageStatus = status;
        fam->Touch();
    }
    MarkTreeModified(currenttree);
    UpdateStatusButton();
    if (QListWidgetItem *item = Marriages->currentItem()) item->setData(IndiItemUncertainRole, status == msUnsecured);
}

void TIndiForm::MarriageMoveUpClick()
{
    const int r = Marriages->currentRow();
    MarriagesDrop(ilMarriages, r, r - 1);
}

void TIndiForm::MarriageMoveDownClick()
{
    const int r = Marriages->currentRow();
    MarriagesDrop(ilMarriages, r, r + 1);
}

void TIndiForm::MarriagesDrop(TIndiListKind from, int fromRow, int toRow)
{
    GetIndividual();
    if (from != ilMarriages || !currentindi) return;
    TFamily *fam = currentMarr();
    const int n = currentindi->MarriageCount();
    if (!fam || fromRow < 0 || fromRow >= n || toRow < 0 || toRow >= n || fromRow == toRow) return;
    MoveMarriage(currentindi, fromRow, toRow);
    SetMarriages(fam);
}

void TIndiForm::MarkPartnerForMerge(bool left)
{
    GetIndividual();
    TFamily *fam = currentMarr();
    if (!fam || !currentindi) return;
    TIndividual *partner = fam->Husband == currentindi ? fam->wife : fam->Husband;
    if (!partner) return;
    TMergeForm *merge = OpenMergeForm();
    if (!merge) return;
    (left ? merge->keepindi : merge->mergeindi) = partner;
    merge->Prepare();
}

// ------------------------------------------------------------------ children

TIndividual *TIndiForm::SelectedChild() const
{
    const TFamily *fam = currentMarr();
    const int r = Children->currentRow();
    if (!fam || r < 0 || r >= fam->Children->count()) return nullptr;
    return fam->Children->GetIndi(r);
}

void TIndiForm::SetChildren(TIndividual *select)
{
    const QSignalBlocker b(Children);
    Children->clear();
    NumChildren->clear();
    if (!currentMarr() && Marriages->count() > 0) {
        const QSignalBlocker mb(Marriages);
        Marriages->setCurrentRow(0);
    }
    TFamily *fam = currentMarr();
    homeAncestors.clear();
    if (fam) {
        fam->Children->SortByDate();
        const TIndividual *home = currenttree ? currenttree->HomeIndividual : nullptr;
        // The home person's ancestors once, for every child's picture.
        if (home) {
            QList<const TIndividual *> work{home};
            QSet<const TIndividual *> seen{home};
            while (!work.isEmpty()) {
                const TIndividual *p = work.takeLast();
                for (const TFamily *f : p->ChildOfFamilies) {
                    if (!f) continue;
                    const int c = f->Children->IndexOf(p);
                    for (const bool father : {true, false}) {
                        const TIndividual *parent = father ? f->Husband : f->wife;
                        if (!parent || seen.contains(parent)) continue;
                        // Blood links only: natural, unknown or uncertain.
                        const TChildRelation rel = c < 0 ? csUnknown : father ? f->Children->GetFRel(c) : f->Children->GetMRel(c);
                        if (rel != csUnknown && rel != csGenetic && rel != csUnsecured) continue;
                        seen.insert(parent);
                        homeAncestors.insert(parent);
                        work.append(parent);
                    }
                }
            }
        }
        int selectRow = 0;
        for (int i = 0; i < fam->Children->count(); ++i) {
            TIndividual *child = fam->Children->GetIndi(i);
            if (!child) continue;
            auto *item = new QListWidgetItem(child->nameanddates(), Children);
            item->setData(IndiItemRecordRole, QVariant::fromValue<void *>(child));
            item->setData(IndiItemHtmlRole, QStringLiteral("<font color=\"#888888\">") + QString::number(i + 1) +
                                                QStringLiteral("</font> ") + child->nameanddateshtml());
            item->setData(IndiItemUncertainRole,
                          fam->Children->GetFRel(i) == csUnsecured || fam->Children->GetMRel(i) == csUnsecured);
            int picture = 0;
            if (child == home)
                picture = 234;
            else if (homeAncestors.contains(child))
                picture = 236;
            else if (child->HasChildren())
                picture = 235;
            item->setData(IndiItemPictureRole, picture);
            item->setToolTip(PlainToolTip(child->InfoTip()));
            shownKeys.insert(RecordKey(child));
            if (child == select) selectRow = Children->count() - 1;
        }
        if (Children->count() > 0) Children->setCurrentRow(selectRow);
        const int n = Children->count();
        if (n == 1)
            NumChildren->setText(QStringLiteral("1 ") + GetText(5031));
        else if (n > 1)
            NumChildren->setText(QString::number(n) + u' ' + GetText(5030));
    }
    ButtonGotoChild->setEnabled(fam && Children->count() > 0);
    ButtonDeleteChild->setEnabled(fam && Children->currentRow() >= 0);
    ButtonAddChild->setEnabled(currentindi != nullptr);
    CheckTasks();
}

void TIndiForm::ButtonAddChildClick()
{
    GetIndividual();
    if (!currentindi) return;
    TIndividual *person = currentindi;
    TFamily *fam = currentMarr();
    const TIndividual *partner = fam ? (fam->Husband == person ? fam->wife : fam->Husband) : nullptr;
    const QString partnerName = partner ? partner->namefirstlast() : GetText(8100);
    const QString lastname = fam && fam->Husband ? fam->Husband->GetLastName() : person->GetLastName();
    std::unique_ptr<TIndividuals> chosen(SelectIndividuals(
        modeBoth, GetText(8203) + u' ' + PersonNames() + QStringLiteral(" & ") + partnerName, genderDontCare,
        lastname, nullptr));
    if (!chosen || currentindi != person) return;
    TFamily *target = fam;
    TIndividual *last = nullptr;
    for (TIndividual *child : *chosen) {
        if (!child) continue;
        if (const int why = refusal(CheckChildChoice(person, target, child))) {
            if (why == 5093)
                Refuse(GetText(5093).arg(person->namefirstlast(), child->namefirstlast()));
            else
                RefuseLink(why);
            continue;
        }
        if (!target) target = ::CreateMarriage(currenttree, person, nullptr);
        AddChild(target, child);
        last = child;
    }
    MarkTreeModified(currenttree);
    ReloadIndividualWith(target);
    if (last) SetChildren(last);
}

void TIndiForm::ButtonDeleteChildClick()
{
    TIndividual *child = SelectedChild();
    TFamily *fam = currentMarr();
    if (!child || !fam) return;
    const TConfirmSubjectScope about(child->namefirstlast());
    if (!ConfirmDeleteChild() || !currentindi || currentMarr() != fam) return;
    if (RemoveChild(fam, child))
        SetMarriages(nullptr);
    else
        SetChildren(nullptr);
    MarkTreeModified(currenttree);
}

void TIndiForm::ButtonGotoChildClick()
{
    if (TIndividual *child = SelectedChild()) SetIndividual(child, nullptr);
}

void TIndiForm::MoveChildUpClick()
{
    const int r = Children->currentRow();
    ChildrenDrop(ilChildren, r, r - 1);
}

void TIndiForm::MoveChildDownClick()
{
    const int r = Children->currentRow();
    ChildrenDrop(ilChildren, r, r + 1);
}

void TIndiForm::ChildrenDrop(TIndiListKind from, int fromRow, int toRow)
{
    if (from != ilChildren) return;
    GetIndividual();
    TFamily *fam = currentMarr();
    if (!fam || !currentindi) return;
    const int n = fam->Children->count();
    if (fromRow < 0 || fromRow >= n || toRow < 0 || toRow >= n || fromRow == toRow) return;
    TIndividual *moved = fam->Children->GetIndi(fromRow);
    MoveChild(fam, fromRow, toRow);
    currentindi->Touch();
    SetChildren(moved);
}

void TIndiForm::MarkChildForMerge(bool left)
{
    GetIndividual();
    TIndividual *child = SelectedChild();
    if (!child) return;
    TMergeForm *merge = OpenMergeForm();
    if (!merge) return;
    (left ? merge->keepindi : merge->mergeindi) = child;
    merge->Prepare();
}

// ------------------------------------------------------------------ date check

void TIndiForm::DateCheck(bool GetInfoFirst)
{
    if (GetInfoFirst) GetIndividual();
    for (int indifam = 1; indifam <= 2; ++indifam)
        for (int n = 1; n <= (indifam == 1 ? 8 : 4); ++n) {
            QLineEdit *date = (indifam == 1 ? IndiEventEditors[size_t(n - 1)] : FamEventEditors[size_t(n - 1)]).Date;
            date->setProperty("dateRed", false);
            date->setPalette(QPalette());
        }
    if (!currentindi) return;
    TFamily *fam = currentMarr();
    const TDateCheckResult r = CheckDates(currentindi, fam);
    if (fam && fam->MarriageStatus != r.status) {
        // Raised without marking anything modified: it follows from the events.
        fam->MarriageStatus = r.status;
        UpdateStatusButton();
    }
    for (int indifam = 1; indifam <= 2; ++indifam)
        for (int n = 1; n <= (indifam == 1 ? 8 : 4); ++n) {
            int slot = -1;
            switch (RowCode(indifam, n)) {
            case evBIRT: slot = dcBIRT; break;
            case evCHR: slot = dcCHR; break;
            case evDEAT: slot = dcDEAT; break;
            case evBURI: slot = dcBURI; break;
            case evMARR: slot = dcMARR; break;
            case evDIV: slot = dcDIV; break;
            default: break;
            }
            if (slot < 0 || !r.Suspicious(TDateCheckSlot(slot))) continue;
            QLineEdit *date = (indifam == 1 ? IndiEventEditors[size_t(n - 1)] : FamEventEditors[size_t(n - 1)]).Date;
            QPalette pal = date->palette();
            pal.setColor(QPalette::Base, QColor(255, 0, 0));
            pal.setColor(QPalette::Text, QColor(255, 255, 255));
            date->setPalette(pal);
            date->setProperty("dateRed", true);
        }
}

bool TIndiForm::DateFieldRed(int indifam, int num) const
{
    const TEventEditorRow &row = indifam == 1 ? IndiEventEditors[size_t(num - 1)] : FamEventEditors[size_t(num - 1)];
    return row.Date->property("dateRed").toBool();
}

// ------------------------------------------------------------------ records ending

void TIndiForm::RecordEnding(const void *record)
{
    InfoBar->RecordEnding(record);
    if (!currentindi) return;
    if (record == RecordKey(currentindi)) {
        // The person is going: nothing is written back into it.
        ClearShown();
        return;
    }
    if (!shownKeys.contains(record)) return;
    // A record shown in a list: its items go now, the lists come back once the
    // deletion is over.
    DropRecordItems();
    shownKeys.clear();
    if (reloadPending) return;
    reloadPending = true;
    const quint64 serial = loadSerial;
    QTimer::singleShot(0, this, [this, serial] {
        if (!reloadPending || serial != loadSerial) return;
        reloadPending = false;
        if (currentindi && StillInTree()) ReloadIndividualWith(shownFamily.get());
    });
}

void TIndiForm::TreeEnding()
{
    ClearShown();
}

// ------------------------------------------------------------------ writing back

void TIndiForm::GetIndividual()
{
    if (!currentindi) return;
    if (!StillInTree()) {
        // The person went away while shown: let go of it.
        currentindi = nullptr;
        currenttree = nullptr;
        return;
    }
    TFamily *fam = currentMarr();
    const QString eventsBefore = EventsSignature();

    // Only fields the user changed are written: one showing what it was given
    // leaves the record as it is.
    if (Lastname->text() != loadedLastName) {
        currentindi->SetLastName(Lastname->text());
        if (Lastname->text() != currentindi->GetLastName()) Lastname->setText(currentindi->GetLastName());
        loadedLastName = Lastname->text();
    }
    if (firstnamechanged && GetRichEditCallName(FirstName) != loadedFirstName) {
        currentindi->SetFirstName(GetRichEditCallName(FirstName));
        const QString stored = currentindi->GetFirstName();
        if (GetRichEditCallName(FirstName) != stored) SetRichEditCallName(FirstName, stored);
        loadedFirstName = GetRichEditCallName(FirstName);
    }
    firstnamechanged = false;

    bool datesWritten = false;
    const auto writeRow = [this, &datesWritten](TRecordWithEvents *rec, TEventCode c, TEventEditorRow &row) {
        if (row.Date->text() != row.LoadedDate) {
            rec->SetPrimaryDateStr(c, row.Date->text());
            row.LoadedDate = row.Date->text();
            datesWritten = true;
        }
        if (row.Place->text() != row.LoadedPlace) {
            rec->SetPrimaryLocation(c, TypedPlace(row, rec->GetPrimaryLocation(c)));
            row.LoadedPlace = row.Place->text();
        }
        if (row.Type->text() != row.LoadedType) {
            rec->SetPrimaryEventType(c, row.Type->text());
            row.LoadedType = row.Type->text();
        }
    };
    for (int n = 1; n <= 8; ++n) {
        const TEventCode c = RowCode(1, n);
        if (c != evNONE) writeRow(currentindi, c, IndiEventEditors[size_t(n - 1)]);
    }
    if (fam) {
        for (int n = 1; n <= 4; ++n) {
            const TEventCode c = RowCode(2, n);
            if (c != evNONE) writeRow(fam, c, FamEventEditors[size_t(n - 1)]);
        }
    }
    // A new date may move the person among the siblings.
    if (datesWritten)
        for (int i = 0; i < currentindi->ChildOfFamilies.Count(); ++i)
            if (TFamily *f = currentindi->ChildOfFamilies.GetItem(i); f && f->Children) f->Children->SortByDate();

    // A date or place typed into a quick row shows in the lists at once.
    if (EventsSignature() != eventsBefore) RebuildPages();
    if (TaskAdvisor && !closing) CheckTasks();
    UpdateChangeDate();
    if (MainWindow()) MainWindow()->SetTitle();
}

void TIndiForm::LastnameExit()
{
    GetIndividual();
}

void TIndiForm::FirstNameExit()
{
    GetIndividual();
}

void TIndiForm::DayExit(QLineEdit *sender)
{
    if (!sender || !currentindi) return;
    // The calendar of the row's event, so that a Julian date stays Julian.
    TDateCalendar cal = calGregorian;
    bool untouched = false;
    for (int indifam = 1; indifam <= 2; ++indifam) {
        const int n = indifam == 1 ? 8 : 4;
        for (int i = 0; i < n; ++i) {
            const TEventEditorRow &row = indifam == 1 ? IndiEventEditors[size_t(i)] : FamEventEditors[size_t(i)];
            if (row.Date != sender) continue;
            untouched = sender->text() == row.LoadedDate;
            if (const TRecordWithEvents *r = RowRecord(indifam))
                if (const TDate *d = r->GetPrimaryDate(RowCode(indifam, i + 1))) cal = d->calendar;
        }
    }
    TDate scratch;
    scratch.notreetouch = true;
    scratch.calendar = cal;
    if (scratch.SetStrAndCheck(sender->text())) {
        // Untouched: the text stays as it came.
        if (untouched) return;
        // A date with the words it was given in ("INT 1850 (census)") shows only its
        // date: the text stays as typed, so that the words are stored.
        const QString shown = scratch.GetStr();
        if (shown != sender->text() && scratch.phrase.isEmpty()) sender->setText(shown);
        DateCheck(true);
        return;
    }
    // Not understood: the date dialog, started once the focus change is over. It
    // reads the text as typed, so that it can say when it swapped day and month.
    const QString typed = sender->text();
    const quint64 serial = loadSerial;
    QPointer<QLineEdit> field(sender);
    QTimer::singleShot(0, this, [this, field, typed, cal, serial] {
        if (!field || serial != loadSerial || !currentindi) return;
        if (EditDateDialog(typed, cal) == 1) {
            field->setText(EditDateResult);
        } else {
            field->setFocus();
        }
        if (serial == loadSerial) DateCheck(true);
    });
}

void TIndiForm::LocationExit()
{
    if (!currentindi) return;
    bool changed = false;
    for (int n = 1; n <= 8 && !changed; ++n) {
        const TEventCode c = RowCode(1, n);
        if (c != evNONE && IndiEventEditors[size_t(n - 1)].Place->text() !=
                               PlaceDisplayText(currentindi->GetPrimaryLocation(c)))
            changed = true;
    }
    if (TFamily *fam = currentMarr())
        for (int n = 1; n <= 4 && !changed; ++n) {
            const TEventCode c = RowCode(2, n);
            if (c != evNONE && FamEventEditors[size_t(n - 1)].Place->text() !=
                                   PlaceDisplayText(fam->GetPrimaryLocation(c)))
                changed = true;
        }
    if (!changed) return;
    GetIndividual();
    if (currentindi) SetIndividual(currentindi, currentMarr());
}

// ------------------------------------------------------------------ commands

void TIndiForm::SetSex(const QString &sex)
{
    GetIndividual();
    if (!currentindi) return;
    currentindi->SetSex(sex);
    SetIndividual(currentindi, currentMarr());
}

void TIndiForm::MaleClick()
{
    SetSex(QStringLiteral("M"));
}

void TIndiForm::FemaleClick()
{
    SetSex(QStringLiteral("F"));
}

void TIndiForm::UnknownClick()
{
    SetSex(QStringLiteral("?"));
}

void TIndiForm::SetasHomePerson1Click()
{
    if (!currentindi || !currenttree || currenttree->HomeIndividual == currentindi) return;
    GetIndividual();
    if (!currentindi) return;
    SetHomePerson(currenttree, currentindi);
    SetIndividual(currentindi, currentMarr());
}

void ToggleCallNameUnderline(TRichEditLine *edit)
{
    if (!edit) return;
    const QString text = edit->Text();
    QTextCursor c = edit->textCursor();
    int pos = c.position();
    if (text.isEmpty() || pos >= text.size()) return;
    int start = c.selectionStart(), end = c.selectionEnd();
    if (start == end) {
        if (isSeparator(text[pos])) ++pos;
        start = end = pos;
    }
    while (start > 0 && !isSeparator(text[start - 1]))
        --start;
    if (end > start && end <= text.size() && isSeparator(text[end - 1])) --end;
    while (end < text.size() && !isSeparator(text[end]))
        ++end;
    if (end <= start) return;
    edit->SetUnderline(start, end - start, !edit->IsUnderlined(start, end - start));
}

void TIndiForm::ButtonUnderlineNameClick()
{
    ToggleCallNameUnderline(FirstName);
    FirstName->setFocus();
    firstnamechanged = true;
}

void TIndiForm::DateEditorClick(QLineEdit *field)
{
    if (!field) return;
    TDateCalendar cal = calGregorian;
    for (int i = 0; i < 8; ++i)
        if (IndiEventEditors[size_t(i)].Date == field && currentindi)
            if (const TDate *d = currentindi->GetPrimaryDate(RowCode(1, i + 1))) cal = d->calendar;
    if (EditDateDialog(field->text(), cal) == 1) field->setText(EditDateResult);
}

// Only a place that exists is shown; the text alone never makes one.
void TIndiForm::LocationDetailsClick(QLineEdit *field)
{
    if (!field || !currenttree || !MainWindow()) return;
    if (TLocation *loc = currenttree->Locations.Find(field->text().trimmed())) MainWindow()->ShowObject(loc);
}

void TIndiForm::ShowFieldMenu(QLineEdit *field, const QPoint &globalPos)
{
    field->setFocus();
    MenuDateEdit->clear();
    bool isDate = false, isPlace = false;
    for (const TEventEditorRow &row : IndiEventEditors) {
        isDate |= row.Date == field;
        isPlace |= row.Place == field;
    }
    for (const TEventEditorRow &row : FamEventEditors) {
        isDate |= row.Date == field;
        isPlace |= row.Place == field;
    }
    if (isDate) {
        QAction *a = MenuDateEdit->addAction(GetText(1921));
        connect(a, &QAction::triggered, this, [this, field] { DateEditorClick(field); });
    }
    // The details entry acts as the row's detail button.
    for (int indifam = 1; indifam <= 2; ++indifam) {
        const int n = indifam == 1 ? 8 : 4;
        for (int i = 0; i < n; ++i) {
            const TEventEditorRow &row = indifam == 1 ? IndiEventEditors[size_t(i)] : FamEventEditors[size_t(i)];
            if (row.Date != field && row.Place != field && row.Type != field) continue;
            QAction *a = MenuDateEdit->addAction(GetText(1922));
            connect(a, &QAction::triggered, row.Detail, &QToolButton::click);
            indifam = 3;
            break;
        }
    }
    if (isPlace && !field->text().trimmed().isEmpty() && currenttree &&
        currenttree->Locations.Find(field->text().trimmed())) {
        QAction *a = MenuDateEdit->addAction(GetText(1924));
        connect(a, &QAction::triggered, this, [this, field] { LocationDetailsClick(field); });
    }
    {
        QAction *a = MenuDateEdit->addAction(GetText(1919));
        a->setObjectName(QStringLiteral("AddTask"));
        connect(a, &QAction::triggered, this, [this, field] { AddTaskClick(field); });
    }
    if (!MenuDateEdit->isEmpty()) MenuDateEdit->addSeparator();
    QAction *undo = MenuDateEdit->addAction(GetText(30400), field, &QLineEdit::undo);
    undo->setEnabled(field->isUndoAvailable());
    MenuDateEdit->addSeparator();
    QAction *cut = MenuDateEdit->addAction(GetText(30401), field, &QLineEdit::cut);
    QAction *copy = MenuDateEdit->addAction(GetText(30402), field, &QLineEdit::copy);
    QAction *paste = MenuDateEdit->addAction(GetText(30403), field, &QLineEdit::paste);
    QAction *del = MenuDateEdit->addAction(GetText(30404), field, &QLineEdit::del);
    const bool sel = field->hasSelectedText();
    cut->setEnabled(sel);
    copy->setEnabled(sel);
    del->setEnabled(sel);
    paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    MenuDateEdit->addSeparator();
    QAction *all = MenuDateEdit->addAction(GetText(30405), field, &QLineEdit::selectAll);
    all->setEnabled(field->selectedText() != field->text() || field->text().isEmpty());
    MenuDateEdit->popup(globalPos);
}

// A task for the person, or for the selected family, and the event of the row the
// field belongs to; from any other field a task for the person alone.
TTask *TIndiForm::AddTaskClick(QWidget *field)
{
    GetIndividual();
    if (!currentindi) return nullptr;
    TTask *task = nullptr;
    for (int n = 1; n <= 8 && !task; ++n) {
        const TEventEditorRow &row = IndiEventEditors[size_t(n - 1)];
        if (field == row.Date || field == row.Place || field == row.Type) task = CreateIndiTask(currentindi, RowCode(1, n));
    }
    if (TFamily *fam = currentMarr())
        for (int n = 1; n <= 4 && !task; ++n) {
            const TEventEditorRow &row = FamEventEditors[size_t(n - 1)];
            if (field == row.Date || field == row.Place || field == row.Type) task = CreateFamilyTask(fam, RowCode(2, n));
        }
    if (!task) task = CreateIndiTask(currentindi, evNONE);
    if (!task) return nullptr;
    MarkTreeModified(currenttree);
    if (!TaskEditorSuppressed) OpenTaskEditor(task);
    return task;
}

// The first names' menu: the edit commands of the rich line and a task.
void TIndiForm::ShowFirstNameMenu(const QPoint &globalPos)
{
    FirstName->setFocus();
    MenuDateEdit->clear();
    QAction *task = MenuDateEdit->addAction(GetText(1919));
    task->setObjectName(QStringLiteral("AddTask"));
    connect(task, &QAction::triggered, this, [this] { AddTaskClick(FirstName); });
    MenuDateEdit->addSeparator();
    AddEditActions(MenuDateEdit, FirstName);
    MenuDateEdit->popup(globalPos);
}

// ------------------------------------------------------------------ event editor


void TIndiForm::ReloadIndividual()
{
    ReloadIndividualWith(currentMarr());
}

void TIndiForm::ReloadIndividualWith(TFamily *fam)
{
    if (!currentindi || !StillInTree()) return;
    TIndividual *p = currentindi;
    // Only a family of the person is selected again.
    bool own = false;
    for (int i = 0; fam && i < p->MarriageCount(); ++i) own |= p->GetMarriage(i) == fam;
    currentindi = nullptr;
    SetIndividual(p, own ? fam : nullptr);
}

void TIndiForm::EditFirstEvent(TEventCode code)
{
    GetIndividual();
    IMainWindow *main = MainWindow();
    if (!currentindi || code == evNONE || !main) return;
    if (TEvent *ev = currentindi->FindPrimary(code))
        main->ShowEventEditor(ev, false, currentindi->namefirstlast(), currentindi, false);
    else
        main->ShowEventEditor(NewEventOf(currentindi, code), false, currentindi->namefirstlast(), currentindi, true);
}

void TIndiForm::EditFirstMarriageEvent(TEventCode code)
{
    GetIndividual();
    TFamily *fam = currentindi ? currentMarr() : nullptr;
    IMainWindow *main = MainWindow();
    if (!fam || code == evNONE || !main) return;
    if (TEvent *ev = fam->FindPrimary(code))
        main->ShowEventEditor(ev, false, fam->Names(), fam, false);
    else
        main->ShowEventEditor(NewEventOf(fam, code), false, fam->Names(), fam, true);
}

// ------------------------------------------------------------------ window life

void TIndiForm::PreLanguageChange()
{
    if (currentindi) GetIndividual();
}

void TIndiForm::PostLanguageChange()
{
    const QFont font = DialogFont();
    setFont(font);
    Panel1->setFont(font);
    Lastname->setFont(font);
    FirstName->setFont(font);
    SetRowTexts();
    for (TEventEditorRow &row : IndiEventEditors) row.In->setText(GetText(5049));
    for (TEventEditorRow &row : FamEventEditors) row.In->setText(GetText(5049));
    static const int indiTabs[] = {5040, 5050, 5150, 5200, 5300};
    for (int i = 0; i < IndiPageControl->count() && i < 5; ++i) IndiPageControl->setTabText(i, GetText(indiTabs[i]));
    for (int i = 0; i < MarriagePageControl->count() && i < 5; ++i)
        MarriagePageControl->setTabText(i, GetText(indiTabs[i]));
    const QList<QAction *> sexActions = PersonMenu->actions();
    static const int sexTexts[] = {3207, 3208, 3209, 0, 5880};
    for (int i = 0; i < sexActions.size() && i < 5; ++i)
        if (sexTexts[i]) sexActions[i]->setText(GetText(sexTexts[i]));

    // Hints and menu items made in code.
    if (ButtonGotoMarried) ButtonGotoMarried->setToolTip(PlainToolTip(GetText(4241)));
    if (ButtonGotoChild) ButtonGotoChild->setToolTip(PlainToolTip(GetText(4251)));
    static const std::pair<const char *, int> items[] = {
        {"SelectFather", 4210}, {"RemoveFather", 4212}, {"SelectMother", 4220}, {"RemoveMother", 4222}};
    for (const auto &[name, id] : items)
        if (auto *a = findChild<QAction *>(QLatin1String(name))) a->setText(GetText(id));
    for (const char *button : {"ButtonFather", "ButtonMother"})
        if (auto *b = findChild<QToolButton *>(QLatin1String(button)))
            if (auto *menu = b->findChild<QMenu *>()) {
                const int base = QLatin1String(button) == u"ButtonFather" ? 8130 : 8140;
                for (QAction *a : menu->actions())
                    if (a->data().isValid()) a->setText(GetText(base + a->data().toInt()));
            }
    if (MarriageStatusMenu)
        for (QAction *a : MarriageStatusMenu->actions())
            if (a->data().isValid()) a->setText(GetText(8120 + a->data().toInt()));
    if (MarriageStatus) UpdateStatusButton();
    EditMainNameButton->setToolTip(PlainToolTip(GetText(3203)));
    // Reloaded with its texts; the partnership selected stays selected.
    if (currentindi && StillInTree()) {
        SetIndividual(currentindi, currentMarr());
    } else {
        for (int n = 1; n <= 8; ++n) SetupEventEditor(1, n);
        for (int n = 1; n <= 4; ++n) SetupEventEditor(2, n);
    }
    QFont heading = DialogHeadingFont();
    heading.setBold(true);
    for (QLabel *l : {LabelFather, LabelMother, LabelPerson, LabelMarriages, LabelChildren}) l->setFont(heading);
    LabelPerson->setText(GetText(5010));
    LabelMarriages->setText(GetText(5020));
    LabelChildren->setText(GetText(5030));
    LabelFather->setText(GetText(5000));
    LabelMother->setText(GetText(5001));
    MoreParents->setText(GetText(3233));
    InfoBar->Retranslate();
    SetButtonPictures();
    DoAlign();
}

bool TIndiForm::event(QEvent *e)
{
    if (e->type() == zolt::eventType(zolt::ZoltEvent::BeforeTranslate)) {
        PreLanguageChange();
        return true;
    }
    if (e->type() == zolt::eventType(zolt::ZoltEvent::PostLanguageChange)) {
        PostLanguageChange();
        return true;
    }
    return QWidget::event(e);
}

void TIndiForm::showEvent(QShowEvent *e)
{
    closing = false;
    InfoBar->Forget();
    setFont(DialogFont());
    if (!property("restored").toBool()) {
        setProperty("restored", true);
        TranslateForm(this);
        Lastname->setFocus();
    }
    QWidget::showEvent(e);
    DoAlign();
}

void TIndiForm::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && !closing && currentindi) {
        GetIndividual();
        if (MainWindow()) MainWindow()->DataChangedForLayout();
    }
    QWidget::changeEvent(e);
}

void TIndiForm::closeEvent(QCloseEvent *e)
{
    closing = true;
    GetIndividual();
    currentindi = nullptr;
    currenttree = nullptr;
    // With nobody shown the pages are empty.
    RebuildPages();
    SaveFormDimensions(QStringLiteral("Indi"), this);
    if (IndiForm == this) IndiForm = nullptr;
    // The form is freed later; the main window must not hand it out again meanwhile.
    if (MainWindow()) MainWindow()->WindowClosed(this);
    QWidget::closeEvent(e);
}

void TIndiForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Resizes, layout requests and the long hints; the pages' filter hands on what it does not take.
bool TIndiForm::LayoutEventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest && watched == Panel1 && !alignPending) {
        // Parts shown or hidden (the other parents' list) move the children panel:
        // the minimum height follows once the layout is done.
        alignPending = true;
        QTimer::singleShot(0, this, [this] {
            alignPending = false;
            DoAlign();
        });
    } else if (e->type() == QEvent::Resize) {
        if (watched == Panel1)
            DoAlign();
        else if (watched == NamesBox)
            AlignNames();
        else if (watched == SheetData)
            AlignRows(false);
        else if (watched == SheetMDates)
            AlignRows(true);
    } else if (e->type() == QEvent::ToolTip) {
        // The hints of the parents' names and of the partner and children lists
        // stay four times as long as others.
        auto *help = static_cast<QHelpEvent *>(e);
        QString text;
        QWidget *w = qobject_cast<QWidget *>(watched);
        QRect rect;
        if (watched == Father || watched == Mother) {
            text = w->toolTip();
            rect = w->rect();
        } else if (watched == Marriages->viewport() || watched == Children->viewport()) {
            auto *list = watched == Marriages->viewport() ? Marriages : Children;
            if (QListWidgetItem *item = list->itemAt(help->pos())) {
                text = item->toolTip();
                rect = list->visualItemRect(item);
            }
        } else {
            return QWidget::eventFilter(watched, e);
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, w, rect, LongHintDuration(text));
        return true;
    }
    return QWidget::eventFilter(watched, e);
}
