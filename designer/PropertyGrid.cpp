/*
 * Shows the selected components' published properties as a two-column tree and turns edits into
 * model changes. Rebuild clears and refills the rows from the first selected component's
 * PropLines, keeping only properties every selected component has and blanking values they differ
 * on, then restores expanded rows and scroll position. Each value cell carries roles for its path,
 * kind, raw text and choices; TValueDelegate reads these to pick a list or a line editor. Check
 * boxes, double clicks and dialogs all end in Edit or ApplyFont, posted through a zero timer so
 * the model change, which rebuilds the rows, runs after the editing widget is done.
 */
#include "PropertyGrid.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

#include "Graphics.h"

namespace vela {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// The editor of a value: a list for value names, components and colours, a line otherwise.
class TValueDelegate : public QStyledItemDelegate {
public:
    TValueDelegate(TPropertyGrid* Inspector, std::function<void(const std::string&, const std::string&)> Commit)
        : QStyledItemDelegate(Inspector), FCommit(std::move(Commit))
    {
    }

    // Rows with choices get a combo box: fixed to the list for enumerations and component
    // references, editable for the other kinds, so an integer with named constants can still take
    // a number and an event can take a new method name.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const QStringList Choices = Index.data(TPropertyGrid::ChoicesRole).toStringList();
        if (!Choices.isEmpty()) {
            auto* Box = new QComboBox(Parent);
            Box->addItems(Choices);
            const auto Kind = static_cast<TPropKind>(Index.data(TPropertyGrid::KindRole).toInt());
            Box->setEditable(Kind != TPropKind::Enumeration && Kind != TPropKind::Component);
            return Box;
        }
        return QStyledItemDelegate::createEditor(Parent, Option, Index);
    }

    // RawRole, set on string rows, holds the text before line breaks are shown as ¶, so editing
    // starts from the real value. For a list, findText then selects a matching entry when there is
    // one.
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override
    {
        const QVariant Raw = Index.data(TPropertyGrid::RawRole);
        const QString Text = Raw.isValid() ? Raw.toString() : Index.data(Qt::EditRole).toString();
        if (auto* Box = qobject_cast<QComboBox*>(Editor)) {
            Box->setCurrentText(Text);
            const int At = Box->findText(Text);
            if (At >= 0) Box->setCurrentIndex(At);
            return;
        }
        QStyledItemDelegate::setEditorData(Editor, Index);
    }

    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        QString Text;
        if (auto* Box = qobject_cast<QComboBox*>(Editor))
            Text = Box->currentText();
        else if (auto* Line = qobject_cast<QLineEdit*>(Editor))
            Text = Line->text();
        const std::string Path = Index.data(TPropertyGrid::PathRole).toString().toStdString();
        const QVariant Raw = Index.data(TPropertyGrid::RawRole);
        // Nothing is committed when the text equals what the row held, compared against the raw
        // text first.
        if (Text == (Raw.isValid() ? Raw.toString() : Index.data(Qt::EditRole).toString())) return;
        std::string Value = Text.toStdString();
        // Choosing Custom... opens a colour dialog instead; cancelling it commits nothing.
        if (Text == "Custom...") {
            const QColor C = QColorDialog::getColor(Qt::white, Editor->window());
            if (!C.isValid()) return;
            char Buf[16];
            // Blue comes first, then green, then red, after $00: pure red (255, 0, 0) gives
            // $000000FF.
            std::snprintf(Buf, sizeof Buf, "$00%02X%02X%02X", C.blue(), C.green(), C.red());
            Value = Buf;
        }
        // After the editor has gone: the change rebuilds the rows.
        auto Commit = FCommit;
        // The delegate is the timer's context, so a delegate destroyed before the timer fires
        // drops the commit.
        QTimer::singleShot(0, const_cast<TValueDelegate*>(this), [Commit, Path, Value]() { Commit(Path, Value); });
    }

private:
    std::function<void(const std::string&, const std::string&)> FCommit;
};

}  // namespace

TPropertyGrid::TPropertyGrid(TDesignModel& Model, QWidget* Parent) : QTreeWidget(Parent), FModel(Model)
{
    setColumnCount(2);
    setHeaderLabels({"Property", "Value"});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed);
    // Only the value column gets the delegate. Check boxes arrive through itemChanged, and dialogs
    // open through itemDoubleClicked.
    setItemDelegateForColumn(
        1, new TValueDelegate(this, [this](const std::string& Path, const std::string& Text) { Edit(Path, Text); }));
    connect(this, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* Item, int Column) { Changed(Item, Column); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* Item, int Column) { Activated(Item, Column); });
}

// Enumerations list their value names. Integers with an identifier table list its names, plus
// Custom... for TColor, which setModelData turns into a colour dialog. Component references list
// an empty entry and the root's owned components of the right class. Events list an empty entry
// and the sorted, distinct method names already bound on the root or its components. Other kinds
// get an empty list and so a plain line editor.
QStringList TPropertyGrid::Choices(const TPropInfo& Prop) const
{
    QStringList L;
    switch (Prop.Kind) {
    case TPropKind::Enumeration:
        for (const std::string& V : Prop.EnumType->Values) L << Q(V);
        break;
    case TPropKind::Integer:
        if (Prop.Idents) {
            for (const auto& [Name, Value] : Prop.Idents->Entries) L << Q(Name);
            if (Prop.Idents->Name == "TColor") L << "Custom...";
        }
        break;
    case TPropKind::Component: {
        L << "";
        const TComponent* Root = FModel.Doc().Root();
        if (!Root) break;
        for (int I = 0; I < Root->ComponentCount(); ++I) {
            const TComponent* C = Root->Components(I);
            if (!Prop.RefClass || C->InheritsFrom(Prop.RefClass())) L << Q(C->Name());
        }
        break;
    }
    case TPropKind::Event: {
        // The method names the form's events already use.
        L << "";
        const TComponent* Root = FModel.Doc().Root();
        if (!Root) break;
        QStringList Seen;
        auto Look = [&](const TComponent& C) {
            for (const TPropInfo* P : C.ClassType().AllProps())
                if (P->Kind == TPropKind::Event) {
                    const QString N = Q(FModel.Doc().EventName(C, P->Name));
                    if (!N.isEmpty() && !Seen.contains(N)) Seen << N;
                }
        };
        Look(*Root);
        for (int I = 0; I < Root->ComponentCount(); ++I) Look(*Root->Components(I));
        Seen.sort();
        L << Seen;
        break;
    }
    default: break;
    }
    return L;
}

void TPropertyGrid::Rebuild()
{
    // Stops Changed from taking the rows being filled in as the user's edits.
    FBuilding = true;
    // The nested objects open now stay open, and the rows stay where they were scrolled to.
    QStringList Open;
    // Expanded rows are remembered by path, because clear() deletes the items.
    for (QTreeWidgetItemIterator It(this); *It; ++It)
        if ((*It)->isExpanded()) Open << (*It)->data(1, PathRole).toString();
    const int Scrolled = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    clear();
    const auto& Sel = FModel.Selection();
    if (!Sel.empty()) {
        const TComponent& First = *Sel.front();
        if (Sel.size() == 1) {
            // Only a single selection gets the Name row, shown in bold, with the path Name that
            // Activated treats apart.
            auto* Name = new QTreeWidgetItem(this, {"Name", Q(First.Name())});
            Name->setData(1, PathRole, "Name");
            Name->setData(1, KindRole, static_cast<int>(TPropKind::String));
            Name->setFlags(Name->flags() | Qt::ItemIsEditable);
            QFont F = Name->font(0);
            F.setBold(true);
            Name->setFont(0, F);
            Name->setFont(1, F);
        }
        // Rows follow the first selected component's class; AddRows drops what the others lack.
        AddRows(nullptr, First, "", FModel.Doc().PropLines(First));
    }
    for (QTreeWidgetItemIterator It(this); *It; ++It)
        if (Open.contains((*It)->data(1, PathRole).toString()) && (*It)->childCount() > 0 &&
            (*It)->data(1, KindRole).toInt() != -1)
            (*It)->setExpanded(true);
    if (verticalScrollBar()) verticalScrollBar()->setValue(Scrolled);
    FBuilding = false;
}

// Lines are the first component's PropLines, searched by the same dotted path built here. For each
// other selected component the path is resolved: a missing path or a different kind hides the row,
// and a different value text for a plain kind empties the shown value. Nested objects recurse with
// the path prefix, collections show item rows, booleans and set members become check boxes, and
// the remaining kinds get an editor.
void TPropertyGrid::AddRows(QTreeWidgetItem* Parent, const TPersistent& Instance, const std::string& Prefix,
                            const std::vector<TPropLine>& Lines)
{
    const auto& Sel = FModel.Selection();
    for (const TPropInfo* Info : Instance.ClassType().AllProps()) {
        const std::string Path = Prefix + Info->Name;
        // Only what every selected component has; a value they do not share shows empty.
        bool Shared = true, Same = true;
        const auto Line = std::find_if(Lines.begin(), Lines.end(), [&](const TPropLine& L) { return L.Path == Path; });
        for (size_t I = 1; I < Sel.size() && Shared; ++I) {
            try {
                TPersistent* Holder = nullptr;
                const TPropInfo& Other = FindPropPath(*Sel[I], Path, Holder);
                if (Other.Kind != Info->Kind) Shared = false;
                if (Line != Lines.end() && Info->Kind != TPropKind::Object && Info->Kind != TPropKind::Event &&
                    Info->Kind != TPropKind::Collection && PropValueText(Other, Other.Get(*Holder)) != Line->Value)
                    Same = false;
            } catch (const Exception&) {
                Shared = false;
            }
        }
        if (!Shared) continue;
        auto* Item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(this);
        Item->setText(0, Q(Info->Name));
        Item->setData(1, PathRole, Q(Path));
        Item->setData(1, KindRole, static_cast<int>(Info->Kind));
        // Bold marks a value that is stored, one the form writer would write.
        const bool Bold = Line != Lines.end() && Line->Stored;
        QFont F = Item->font(0);
        F.setBold(Bold);
        Item->setFont(0, F);
        Item->setFont(1, F);
        if (Info->Signature) Item->setToolTip(0, Q(Info->Signature()));
        QString Value = Line != Lines.end() && Same ? Q(Line->Value) : QString();
        switch (Info->Kind) {
        case TPropKind::Object:
            if (const TPersistent* Nested = std::get<TPersistent*>(Info->Get(Instance))) {
                Item->setText(1, "(" + Q(Nested->ClassName()) + ")");
                AddRows(Item, *Nested, Path + ".", Lines);
            }
            continue;
        case TPropKind::Collection: {
            const auto* Coll = dynamic_cast<const TCollection*>(std::get<TPersistent*>(Info->Get(Instance)));
            if (!Coll) continue;
            Item->setText(1, QString("(%1 items)").arg(Coll->Count()));
            for (int I = 0; I < Coll->Count(); ++I) {
                auto* Sub = new QTreeWidgetItem(Item, {QString("[%1]").arg(I), ""});
                for (const TPropInfo* P : Coll->Items(I)->ClassType().AllProps())
                    if (P->Kind != TPropKind::Object && P->Kind != TPropKind::Collection)
                        new QTreeWidgetItem(Sub, {Q(P->Name), Q(PropValueText(*P, P->Get(*Coll->Items(I))))});
            }
            continue;
        }
        case TPropKind::Boolean:
            Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
            // A value the selection does not share is empty and so shows unchecked.
            Item->setCheckState(1, Value == "True" ? Qt::Checked : Qt::Unchecked);
            Item->setText(1, Value);
            continue;
        case TPropKind::Set:
            Item->setText(1, Value);
            Item->setFlags(Item->flags() | Qt::ItemIsEditable);
            for (size_t I = 0; I < Info->EnumType->Values.size() && I < 64; ++I) {
                auto* Element = new QTreeWidgetItem(Item, {Q(Info->EnumType->Values[I])});
                Element->setData(1, PathRole, Q(Path));
                Element->setData(1, KindRole, -1);
                Element->setFlags(Element->flags() | Qt::ItemIsUserCheckable);
                const uint64_t Bits = std::get<TSetValue>(Info->Get(Instance)).Bits;
                Element->setCheckState(1, (Bits >> I) & 1 ? Qt::Checked : Qt::Unchecked);
            }
            continue;
        case TPropKind::String:
            // The text itself (a line break shows as ¶); the editor takes it as it is.
            if (Same) {
                Value = Q(std::get<std::string>(Info->Get(Instance)));
                Item->setData(1, RawRole, Value);
                Item->setText(1, QString(Value).replace("\r\n", "¶").replace('\n', "¶"));
            }
            Item->setFlags(Item->flags() | Qt::ItemIsEditable);
            continue;
        case TPropKind::Binary: {
            // Its size; a double click loads a file into it.
            const size_t Bytes = Same ? std::get<std::vector<uint8_t>>(Info->Get(Instance)).size() : 0;
            Item->setText(1, !Same ? QString() : Bytes == 0 ? QString("(none)") : QString("(%1 bytes)").arg(Bytes));
            Item->setToolTip(1, "Double-click to load a file (a PNG, JPEG or SVG picture)");
            continue;
        }
        default: break;
        }
        // Enumerations, integers, component references, events and any other kinds end here:
        // editable, with the choices that decide which editor the delegate makes.
        Item->setText(1, Value);
        Item->setData(1, ChoicesRole, Choices(*Info));
        Item->setFlags(Item->flags() | Qt::ItemIsEditable);
    }
}

// On an error the rows are rebuilt, so the cell shows the model's value again, and the message
// goes to OnError prefixed by the path. Returns whether the model took the value.
bool TPropertyGrid::Edit(const std::string& Path, const std::string& Text)
{
    try {
        FModel.SetProperty(Path, Text);
        return true;
    } catch (const std::exception& E) {
        Rebuild();
        if (OnError) OnError(Path + ": " + E.what());
        return false;
    }
}

void TPropertyGrid::Changed(QTreeWidgetItem* Item, int Column)
{
    // Only column 1 outside Rebuild counts; this signal also fires for text changes, which the
    // delegate handles and which return below.
    if (FBuilding || Column != 1) return;
    const int Kind = Item->data(1, KindRole).toInt();
    const std::string Path = Item->data(1, PathRole).toString().toStdString();
    std::string Text;
    if (Kind == static_cast<int>(TPropKind::Boolean)) {
        Text = Item->checkState(1) == Qt::Checked ? "True" : "False";
        // The row's text still holds the old value, so a state that matches it is no change.
        if (Item->text(1).toStdString() == Text) return;
    } else if (Kind == -1 && Item->parent()) {
        // A member of a set: the set of the checked members.
        QTreeWidgetItem* Set = Item->parent();
        Text = "[";
        for (int I = 0; I < Set->childCount(); ++I)
            if (Set->child(I)->checkState(1) == Qt::Checked)
                Text += (Text.size() > 1 ? ", " : "") + Set->child(I)->text(0).toStdString();
        Text += "]";
    } else {
        return;
    }
    // Posted for later because Edit rebuilds the rows, deleting the item this signal came from.
    QTimer::singleShot(0, this, [this, Path, Text]() { Edit(Path, Text); });
}

void TPropertyGrid::Activated(QTreeWidgetItem* Item, int Column)
{
    const auto Kind = static_cast<TPropKind>(Item->data(1, KindRole).toInt());
    const std::string Path = Item->data(1, PathRole).toString().toStdString();
    // Double clicks resolve the path on the first selected component; the Name row and paths that
    // do not resolve do nothing.
    if (Path.empty() || FModel.Selection().empty()) return;
    TPersistent* Holder = nullptr;
    const TPropInfo* Info = nullptr;
    try {
        if (Path != "Name") Info = &FindPropPath(*FModel.Selection().front(), Path, Holder);
    } catch (const Exception&) {
        return;
    }
    if (!Info) return;
    if (Kind == TPropKind::Object && Info->ObjectClass && Info->ObjectClass().InheritsFrom(TFont::StaticClass())) {
        // The font dialog, for the font's name, size and style.
        const auto* Font = static_cast<const TFont*>(std::get<TPersistent*>(Info->Get(*Holder)));
        QFont Start(Q(Font->Name()));
        // Raised to at least 1, since a size of zero or less is not a valid starting point size.
        Start.setPointSize(std::max(1, Font->Size()));
        Start.setBold(Font->Style().Contains(fsBold));
        Start.setItalic(Font->Style().Contains(fsItalic));
        Start.setUnderline(Font->Style().Contains(fsUnderline));
        Start.setStrikeOut(Font->Style().Contains(fsStrikeOut));
        bool Ok = false;
        const QFont Chosen = QFontDialog::getFont(&Ok, Start, window());
        if (Ok) ApplyFont(Path, Chosen);
        return;
    }
    if (Kind == TPropKind::Binary) {
        // A picture (or any data) from a file, as the form file will hold it.
        const QString File = QFileDialog::getOpenFileName(window(), "Load " + Q(Path), QString(),
                                                          "Pictures (*.png *.jpg *.jpeg *.svg);;All files (*)");
        if (File.isEmpty()) return;
        QFile In(File);
        if (!In.open(QIODevice::ReadOnly)) {
            if (OnError) OnError(Path + ": cannot read \"" + File.toStdString() + "\"");
            return;
        }
        // The bytes go in as uppercase hex inside braces: the bytes 0x89 0x50 give {8950}.
        Edit(Path, "{" + In.readAll().toHex().toUpper().toStdString() + "}");
        return;
    }
    // Only a double click on the name column opens this dialog; on the value column the edit
    // triggers start the cell editor instead.
    if (Kind == TPropKind::String && Column == 0) {
        // Captions with line breaks: a text of several lines.
        bool Ok = false;
        const QString Text = QInputDialog::getMultiLineText(window(), Q(Path), Q(Path),
                                                            Q(std::get<std::string>(Info->Get(*Holder))), &Ok);
        if (Ok) Edit(Path, Text.toStdString());
    }
}

bool TPropertyGrid::ApplyFont(const std::string& Path, const QFont& Chosen)
{
    // Built like a set's text in Changed: bold and underline give [fsBold, fsUnderline].
    std::string Style = "[";
    auto Add = [&](bool On, const char* Name) {
        if (On) Style += (Style.size() > 1 ? ", " : "") + std::string(Name);
    };
    Add(Chosen.bold(), "fsBold");
    Add(Chosen.italic(), "fsItalic");
    Add(Chosen.underline(), "fsUnderline");
    Add(Chosen.strikeOut(), "fsStrikeOut");
    Style += "]";
    try {
        // Name, size and style are passed together in one SetProperties call; an error rebuilds
        // the rows as in Edit.
        FModel.SetProperties({{Path + ".Name", Chosen.family().toStdString()},
                              {Path + ".Size", std::to_string(Chosen.pointSize())},
                              {Path + ".Style", Style}});
        return true;
    } catch (const std::exception& E) {
        Rebuild();
        if (OnError) OnError(Path + ": " + E.what());
        return false;
    }
}

QTreeWidgetItem* TPropertyGrid::Row(const std::string& Path) const
{
    const QString P = Q(Path);
    for (QTreeWidgetItemIterator It(const_cast<TPropertyGrid*>(this)); *It; ++It)
        if ((*It)->data(1, PathRole).toString() == P && (*It)->data(1, KindRole).toInt() != -1) return *It;
    return nullptr;
}

bool TPropertyGrid::IsBold(const std::string& Path) const
{
    const QTreeWidgetItem* R = Row(Path);
    // True when the property is stored, which Rebuild shows as bold.
    return R && R->font(1).bold();
}

std::string TPropertyGrid::ValueText(const std::string& Path) const
{
    const QTreeWidgetItem* R = Row(Path);
    // The shown text: ¶ for line breaks in strings, and empty when the selection does not share
    // the value.
    return R ? R->text(1).toStdString() : std::string();
}

}  // namespace vela
