// The property grid: the published properties of the selected components, from their class
// information, in declaration order, each edited by its kind; a value equal to its default in
// regular weight, a stored one in bold.
#pragma once

#include <QFont>
#include <QTreeWidget>

#include <functional>
#include <string>

#include "DesignModel.h"

namespace vela {

class TPropertyGrid : public QTreeWidget {
public:
    explicit TPropertyGrid(TDesignModel& Model, QWidget* Parent = nullptr);

    // Shows the selection's properties anew.
    void Rebuild();
    // Sets a property of the selection from its text, as the editors do: through the setter, as
    // one step; a wrong entry is told to OnError and the value stays as it was. False then.
    bool Edit(const std::string& Path, const std::string& Text);
    // What the font dialog's choice does to the font property Path: its name, size and style in
    // one step.
    bool ApplyFont(const std::string& Path, const QFont& Chosen);
    // The row of a property ("Font.Height"), or nullptr.
    QTreeWidgetItem* Row(const std::string& Path) const;
    bool IsBold(const std::string& Path) const;
    std::string ValueText(const std::string& Path) const;

    std::function<void(const std::string&)> OnError;

    // What the editors show for a property (Qt::UserRole + n of column 1).
    enum TRole { PathRole = Qt::UserRole + 1, KindRole, ChoicesRole, RawRole };

private:
    void AddRows(QTreeWidgetItem* Parent, const TPersistent& Instance, const std::string& Prefix,
                 const std::vector<TPropLine>& Lines);
    void Activated(QTreeWidgetItem* Item, int Column);
    void Changed(QTreeWidgetItem* Item, int Column);
    QStringList Choices(const TPropInfo& Prop) const;

    TDesignModel& FModel;
    bool FBuilding = false;
};

}  // namespace vela
