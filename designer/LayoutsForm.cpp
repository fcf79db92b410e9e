/*
 * Shows the chart and report templates in two tabs and lets the user rename, delete or import them
 * and choose the default ones. ListLayouts gathers the entries, and fill turns them into tree
 * items whose data roles hold the listed name and whether the entry is the user's own file; the
 * actions check these before touching a file. The real state is the folder and the two default
 * names, and after a change SetupLayouts refills both trees from them. The setup flag is set
 * during the refill so that its item changes are not taken for renames.
 */
#include "designer/LayoutsForm.h"

#include "model/ShellServices.h"
#include "controls/DialogFonts.h"
#include "controls/LanguageForms.h"
#include "controls/MainWindow.h"
#include "controls/PlainText.h"
#include "controls/SetupConfirm.h"
#include "designer/LayoutImport.h"
#include "designer/SaveLayout.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "templates/Layout.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <pugixml.hpp>

std::function<int(TLayoutsForm *)> LayoutsFormRunHook;

namespace
{
constexpr int kNameRole = Qt::UserRole;     // the name as listed, with its "*"
constexpr int kFileRole = Qt::UserRole + 1; // true for the user's own files
constexpr int kIconSize = 48;

// The order here is free, since ListLayouts sorts. Each name must lead to an existing resource
// through resourceName; one that does not is left out of the list without a message.
const char *const kReportBuiltIns[] = {"**Standard", "*Color", "*Hamburg by Night", "*Standard V1.0"};
const char *const kChartBuiltIns[] = {"**Standard", "*Condensed", "*Color",   "*Glow",          "*Hamburg by Night",
                                      "*Pinned",    "*Quadra",    "*Standard V1.0", "*Tahiti"};

// "*Hamburg by Night" with "ZoltChartLayout" gives "Hamburg_by_Night_ZoltChartLayout".
QString resourceName(const QString &listed, const QString &extension)
{
    QString name = listed;
    while (name.startsWith(u'*')) name.remove(0, 1);
    name.replace(u' ', u'_');
    name.replace(u'.', u'_');
    return name + u'_' + extension;
}

QString stripStars(QString name)
{
    while (name.startsWith(u'*')) name.remove(0, 1);
    return name;
}

// The preview, with the tick of the default template drawn over its centre.
QIcon entryIcon(const QImage &preview, bool isDefault)
{
    QPixmap pm(kIconSize, kIconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (!preview.isNull()) {
        p.drawImage(QRect(0, 0, kIconSize, kIconSize), preview);
    } else {
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.setBrush(QColor(0xF4, 0xF4, 0xF4));
        p.drawRect(QRectF(8.5, 4.5, 31, 39));
    }
    if (isDefault) {
        p.setPen(Qt::NoPen);
        // A nearly opaque white disc keeps the tick readable on dark or busy previews.
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawEllipse(QPointF(24, 24), 11, 11);
        p.setPen(QPen(QColor(0x20, 0x90, 0x20), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(18, 24), QPointF(23, 29), QPointF(31, 18)}));
    }
    return QIcon(pm);
}
} // namespace

QImage LayoutPreview(const QByteArray &xml, const QString &imageres)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()))) return {};
    // Missing nodes and attributes read as null nodes and empty strings in pugixml, so a document
    // without a body simply yields a null image.
    const pugi::xml_node body = doc.document_element().child("body");
    const QByteArray wanted = "preview" + imageres.toLatin1();
    QImage found;
    for (pugi::xml_node div : body.children()) {
        if (QByteArray(div.attribute("class").value()) != "preview") continue;
        // Only the first img of each preview div is looked at; among several matching divs the
        // last one that decodes wins.
        const pugi::xml_node img = div.child("img");
        if (QByteArray(img.attribute("id").value()) != wanted) continue;
        const QByteArray src = img.attribute("src").value();
        static const QByteArray prefix = "data:image/png;base64,";
        if (!src.startsWith(prefix)) continue;
        QImage picture;
        if (picture.loadFromData(QByteArray::fromBase64(src.mid(prefix.size())), "PNG"))
            found = picture.convertToFormat(QImage::Format_ARGB32);
    }
    return found;
}

std::vector<TLayoutListEntry> ListLayouts(const QString &extension, const QString &folder, const QString &imageres)
{
    std::vector<TLayoutListEntry> list;
    // The comparison is exact. Any other extension gets no built-in entries, only the files of the
    // folder.
    const bool charts = extension == u"ZoltChartLayout";
    if (charts || extension == u"ZoltReportLayout") {
        // Generic because the two arrays differ in length; taken by reference they keep it, which
        // the range loop needs.
        auto addBuiltIns = [&](const auto &names) {
            for (const char *n : names) {
                const QString name = QLatin1String(n);
                const std::optional<QByteArray> data = BuiltInLayoutData(resourceName(name, extension));
                if (data) list.push_back({name, LayoutPreview(*data, imageres)});
            }
        };
        if (charts) addBuiltIns(kChartBuiltIns);
        else addBuiltIns(kReportBuiltIns);
    }
    const QString suffix = u'.' + extension;
    const QDir dir(folder);
    // An empty path has to be ruled out first, because QDir takes it for the current directory.
    if (!folder.isEmpty() && dir.exists())
        for (const QFileInfo &fi : dir.entryInfoList({u'*' + suffix}, QDir::Files | QDir::Readable)) {
            // The filter of QDir ignores case. The exact test keeps only files whose name can be
            // rebuilt as caption plus extension, which rename and delete rely on.
            if (!fi.fileName().endsWith(suffix) || fi.size() > MaxTemplateBytes) continue;
            QFile f(fi.filePath());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray xml = f.readAll();
            // This parse only tells templates from other files. A readable template without a
            // preview stays in the list, with a null image that entryIcon replaces by a blank
            // page.
            pugi::xml_document doc;
            if (!doc.load_buffer(xml.constData(), size_t(xml.size()))) continue; // not a template
            list.push_back({fi.fileName().chopped(suffix.size()), LayoutPreview(xml, imageres)});
        }
    // "*" sorts before letters and digits, so the built-in entries come before such names, with
    // "**Standard" ahead of those with one star.
    std::stable_sort(list.begin(), list.end(), [](const TLayoutListEntry &a, const TLayoutListEntry &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return list;
}

// ------------------------------------------------------------------ dialog

TLayoutsForm::TLayoutsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LayoutsForm"));
    setProperty("Tag", 5690);
    setWindowTitle(PlainWindowTitle(GetText(5690)));
    ConfirmDelete = [] { return ConfirmDeleteLayout(); };
    // The form comes in as an argument, so nothing is captured. An empty Folder can be passed on
    // as it is: the wizard then falls back to the layout folder by itself.
    RunImport = [](TLayoutsForm &f) {
        TLayoutImportForm wizard(&f, f.Folder);
        if (LayoutImportRunHook) LayoutImportRunHook(&wizard);
        else wizard.exec();
    };
    auto *main = new QVBoxLayout(this);
    Tab = new QTabWidget(this);
    Tab->setObjectName(QStringLiteral("Tab"));
    // Builds one tab and stores its widgets and actions in the members passed by reference, so
    // both tabs behave alike and differ only in their texts and members.
    auto page = [&](const char *name, int tag, QTreeWidget *&list, QPushButton *&rename, QPushButton *&remove,
                    QAction *&renameAction, QAction *&deleteAction, QAction *&defaultAction, int defaultTag) {
        auto *w = new QWidget(Tab);
        w->setObjectName(QLatin1String(name));
        auto *v = new QVBoxLayout(w);
        list = new QTreeWidget(w);
        list->setObjectName(QLatin1String(name) + QStringLiteral("List"));
        list->setHeaderHidden(true);
        list->setIconSize(QSize(kIconSize, kIconSize));
        list->setRootIsDecorated(false);
        list->setIndentation(8);
        // Only entries of the user's own files are editable (their flags say so).
        list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        v->addWidget(list, 1);
        auto *buttons = new QHBoxLayout;
        rename = new QPushButton(GetText(3171), w);
        rename->setProperty("Tag", 3171);
        remove = new QPushButton(GetText(3632), w);
        remove->setProperty("Tag", 3632);
        buttons->addWidget(rename);
        buttons->addWidget(remove);
        buttons->addStretch();
        v->addLayout(buttons);
        auto action = [&](int t) {
            auto *a = new QAction(GetText(t), this);
            a->setProperty("Tag", t);
            return a;
        };
        renameAction = action(3171);
        deleteAction = action(3632);
        defaultAction = action(defaultTag);
        // The connected lambdas run long after this call has ended, so they capture plain pointer
        // copies and not the reference parameters.
        QTreeWidget *l = list;
        // The buttons only trigger the actions, so button and context menu share one handler.
        connect(rename, &QPushButton::clicked, renameAction, &QAction::trigger);
        connect(remove, &QPushButton::clicked, deleteAction, &QAction::trigger);
        connect(renameAction, &QAction::triggered, this, [this, l] { startRename(l); });
        connect(deleteAction, &QAction::triggered, this, [this, l] { deleteSelected(l); });
        connect(defaultAction, &QAction::triggered, this, [this, l] { setDefault(l); });
        // EnableActions reads both trees, so no entry may be added or selected until both pages
        // exist; the filling therefore waits for SetupLayouts.
        connect(list, &QTreeWidget::currentItemChanged, this, [this] { EnableActions(); });
        // This signal comes for any change of an item, icon and data roles included; renameDone
        // sorts out the real renames.
        connect(list, &QTreeWidget::itemChanged, this, [this, l](QTreeWidgetItem *item) { renameDone(l, item); });
        QAction *ra = renameAction, *da = deleteAction, *sa = defaultAction;
        connect(list, &QWidget::customContextMenuRequested, this, [l, ra, da, sa](const QPoint &pos) {
            QTreeWidgetItem *item = l->itemAt(pos);
            // Group headers are top-level items without a parent; neither they nor the empty area
            // get a menu.
            if (!item || !item->parent()) return;
            // Comes before the menu opens: the actions work on the current item, and changing it
            // also updates which of them are enabled.
            l->setCurrentItem(item);
            QMenu menu;
            menu.addAction(ra);
            menu.addAction(da);
            menu.addSeparator();
            menu.addAction(sa);
            menu.exec(l->viewport()->mapToGlobal(pos));
        });
        Tab->addTab(w, GetText(tag));
        w->setProperty("Tag", tag);
        return w;
    };
    ChartsTab = page("ChartsTab", 1400, ListCharts, ChartRenameButton, ChartDeleteButton, ChartRename, ChartDelete,
                     ChartSetDefault, 3636);
    ListsTab = page("ListsTab", 1300, ListReports, ListRenameButton, ListDeleteButton, ListRename, ListDelete,
                    ListSetDefault, 3635);
    main->addWidget(Tab, 1);
    auto *bottom = new QHBoxLayout;
    ImportLink = new QLabel(this);
    ImportLink->setObjectName(QStringLiteral("ImportLink"));
    ImportLink->setTextFormat(Qt::RichText);
    connect(ImportLink, &QLabel::linkActivated, this, [this] {
        if (!RunImport) return;
        RunImport(*this);
        // The import may have written new templates into the folder, so the lists are read again.
        SetupLayouts();
    });
    bottom->addWidget(ImportLink);
    bottom->addStretch();
    CloseButton = new QPushButton(GetText(3000), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setProperty("Tag", 3000);
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(CloseButton);
    main->addLayout(bottom);
    resize(420, 520);
    // Comes after resize(), so that restored dimensions can replace the default size. done() saves
    // under the same key.
    RestoreFormDimensions(QStringLiteral("Layouts"), this);
}

TLayoutsForm::~TLayoutsForm() = default;

QString TLayoutsForm::folder() const { return Folder.isEmpty() ? LayoutFolder() : Folder; }

void TLayoutsForm::message(const QString &text)
{
    // A Message callback, when set, takes the place of the message box.
    if (Message) Message(text);
    else PlainMessageBox(this, QMessageBox::Warning, QStringLiteral("Zolt!"), text);
}

void TLayoutsForm::showEvent(QShowEvent *event)
{
    // Only the first showing fills the lists and picks the tab; later ones keep the user's place.
    // Filling here rather than in the constructor lets a Folder or FileExtension set after
    // construction still count.
    if (!FShown) {
        FShown = true;
        setFont(DialogFont());
        TranslateForm(this);
        SetupLayouts();
        // Every value other than "ZoltReportLayout", the empty one included, opens the charts tab.
        Tab->setCurrentWidget(FileExtension == u"ZoltReportLayout" ? ListsTab : ChartsTab);
    }
    QDialog::showEvent(event);
}

void TLayoutsForm::done(int r)
{
    // Accept, reject and closing the window all pass through done(), so the dimensions are saved
    // on each of these ways out, while the dialog still has them.
    SaveFormDimensions(QStringLiteral("Layouts"), this);
    QDialog::done(r);
}

void TLayoutsForm::fill(QTreeWidget *list, const QString &extension, const QString &defaultname)
{
    const QTreeWidgetItem *current = list->currentItem();
    // The name is copied because clear() deletes the items. On a group header or with no current
    // item it stays empty and no entry is selected again.
    const QString keep = current && current->parent() ? current->data(0, kNameRole).toString() : QString();
    list->clear();
    auto group = [&](int tag) {
        auto *g = new QTreeWidgetItem(list, {GetText(tag)});
        // A header is enabled but cannot be selected or edited. Other methods recognise it by its
        // missing parent.
        g->setFlags(Qt::ItemIsEnabled);
        QFont f = list->font();
        f.setBold(true);
        g->setFont(0, f);
        g->setExpanded(true);
        return g;
    };
    // Both groups are created before the entries so that the predefined ones stay on top.
    QTreeWidgetItem *predefined = group(5691);
    QTreeWidgetItem *mine = group(5695);
    QTreeWidgetItem *select = nullptr;
    for (const TLayoutListEntry &e : ListLayouts(extension, folder(), QStringLiteral("48x48"))) {
        const bool builtIn = e.name.startsWith(u'*');
        const QString caption = stripStars(e.name);
        auto *item = new QTreeWidgetItem(builtIn ? predefined : mine, {caption});
        // The listed name keeps its stars, while the caption has none. For the user's files this
        // role is also the current file name, which renameDone compares with the edited text.
        item->setData(0, kNameRole, e.name);
        item->setData(0, kFileRole, !builtIn);
        // Default names are stored without stars, so the caption is compared: "**Standard" gets
        // the tick when the default is "Standard".
        item->setIcon(0, entryIcon(e.preview, caption == defaultname));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!builtIn) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        if (e.name == keep) select = item;
    }
    // Without files of the user's own, the second header would stand over nothing.
    mine->setHidden(mine->childCount() == 0);
    if (select) list->setCurrentItem(select);
}

void TLayoutsForm::SetupLayouts()
{
    // Setting texts, icons and roles in fill raises itemChanged; while the flag is set renameDone
    // ignores it.
    setup = true;
    fill(ListCharts, QStringLiteral("ZoltChartLayout"), DefaultChartLayout);
    fill(ListReports, QStringLiteral("ZoltReportLayout"), DefaultReportLayout);
    setup = false;
    // Run once more after both refills, when the defaults and the current items are final.
    EnableActions();
    // The dialog can also run without a main window. If there is one, it is told at each refill,
    // so after renames, deletions and new defaults alike.
    if (MainWindow()) {
        MainWindow()->LayoutGalleryChanged();
        MainWindow()->EnableMenus(false);
    }
    ImportLink->setText(QStringLiteral("<a href=\"#\">") + GetText(5698).toHtmlEscaped() + QStringLiteral("</a>"));
    ImportLink->setVisible(bool(RunImport));
}

void TLayoutsForm::EnableActions()
{
    auto enable = [](QTreeWidget *list, QAction *rename, QAction *remove, QAction *setdefault, QPushButton *rb,
                     QPushButton *db, const QString &defaultname) {
        const QTreeWidgetItem *sel = list->currentItem();
        const bool entry = sel && sel->parent();
        // Renaming and deleting need a file of the user's own, while a built-in entry can still
        // become the default.
        const bool own = entry && sel->data(0, kFileRole).toBool();
        rename->setEnabled(own);
        remove->setEnabled(own);
        rb->setEnabled(own);
        db->setEnabled(own);
        // The entry that is already the default has nothing to set, so its action is off.
        setdefault->setEnabled(entry && sel->text(0) != defaultname);
    };
    enable(ListCharts, ChartRename, ChartDelete, ChartSetDefault, ChartRenameButton, ChartDeleteButton,
           DefaultChartLayout);
    enable(ListReports, ListRename, ListDelete, ListSetDefault, ListRenameButton, ListDeleteButton,
           DefaultReportLayout);
}

QTreeWidgetItem *TLayoutsForm::FindItem(QTreeWidget *list, const QString &caption) const
{
    // The first match wins, and the predefined group is searched first: a built-in entry hides a
    // user's file with the same caption. The case must match.
    for (int g = 0; g < list->topLevelItemCount(); ++g)
        for (int i = 0; i < list->topLevelItem(g)->childCount(); ++i)
            if (list->topLevelItem(g)->child(i)->text(0) == caption) return list->topLevelItem(g)->child(i);
    return nullptr;
}

void TLayoutsForm::startRename(QTreeWidget *list)
{
    QTreeWidgetItem *item = list->currentItem();
    // This only opens the editor. The new name arrives through itemChanged in renameDone.
    if (item && item->parent() && item->data(0, kFileRole).toBool()) list->editItem(item);
}

void TLayoutsForm::renameDone(QTreeWidget *list, QTreeWidgetItem *item)
{
    // Leaves out the changes made by fill, the group headers and the built-in entries.
    if (setup || !item->parent() || !item->data(0, kFileRole).toBool()) return;
    // The role still holds the old file name while the text is already the new one; the difference
    // between them is what marks a rename.
    const QString oldname = item->data(0, kNameRole).toString();
    const QString newname = item->text(0);
    // Also ends the nested call that the setData below causes: by then role and text are equal, so
    // the file is not renamed twice.
    if (newname == oldname) return;
    const bool charts = list == ListCharts;
    const QString ext = charts ? QStringLiteral(".ZoltChartLayout") : QStringLiteral(".ZoltReportLayout");
    if (const QString why = LayoutNameProblem(newname); !why.isEmpty()) {
        // No file is touched for an unusable name, and the refill below brings the old caption
        // back.
        message(why);
    } else {
        const QDir dir(folder());
        // An existing file of the new name stays: the move fails and the list shows why.
        if (QFile::rename(dir.filePath(oldname + ext), dir.filePath(newname + ext))) {
            QString &def = charts ? DefaultChartLayout : DefaultReportLayout;
            // The default follows its file; otherwise it would keep a name that no longer exists.
            if (def == oldname) def = newname;
            item->setData(0, kNameRole, newname); // keeps it selected after the refill
        }
    }
    // Refilled from the folder, the lists show what the rename did.
    QMetaObject::invokeMethod(this, [this] { SetupLayouts(); }, Qt::QueuedConnection);
}

void TLayoutsForm::deleteSelected(QTreeWidget *list)
{
    QTreeWidgetItem *item = list->currentItem();
    // Checked again here, so that a built-in entry is never taken for a file, whatever state the
    // action is in.
    if (!item || !item->parent() || !item->data(0, kFileRole).toBool()) return;
    // Needs a name of its own: an unnamed temporary would be gone before ConfirmDelete runs.
    const TConfirmSubjectScope about(item->text(0));
    // Without a ConfirmDelete callback the deletion goes ahead unasked.
    if (ConfirmDelete && !ConfirmDelete()) return;
    const bool charts = list == ListCharts;
    const QString name = item->data(0, kNameRole).toString();
    const QString ext = charts ? QStringLiteral(".ZoltChartLayout") : QStringLiteral(".ZoltReportLayout");
    if (QFile::remove(QDir(folder()).filePath(name + ext))) {
        QString &def = charts ? DefaultChartLayout : DefaultReportLayout;
        // "Standard" is the caption of the built-in "**Standard", so the tick moves there.
        if (def == name) def = QStringLiteral("Standard");
    }
    // Runs even when the removal failed, in which case the file simply shows up again. The refill
    // deletes item, so it must not be used after this call.
    SetupLayouts();
}

void TLayoutsForm::setDefault(QTreeWidget *list)
{
    QTreeWidgetItem *item = list->currentItem();
    // Built-in entries are welcome here, unlike in rename and delete. What is stored is the
    // caption without stars, the form that fill and EnableActions compare with.
    if (!item || !item->parent()) return;
    (list == ListCharts ? DefaultChartLayout : DefaultReportLayout) = item->text(0);
    SetupLayouts();
}
