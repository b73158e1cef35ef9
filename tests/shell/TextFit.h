// Test helper: walks a shown window's controls and names every text that is
// wider than what shows it, or cut by its parent's end: captions of labels, buttons, check boxes, group
// boxes and tabs, status panels, list view headers and cells, and string
// grid cells. The list grids that the tool windows draw themselves fit their
// cells by the "..." rule; of those the walker checks that every column
// keeps room for the "...".
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "components/Listgrid.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/MenuScopes.h"
#include "platform/QtHost.h"
#include "platform/StdCtrls.h"

class TTextFitWalker {
 public:
  // Every cut text so far, as "window: kind 'text' needs N, has M".
  std::vector<std::string> faults;

  void vWalk(TForm* pForm) {
    m_strWindow = pForm->Caption();
    vWalkComponents(pForm);
  }

  void vWalkMenu(const String& strName, TMenu* pMenu) {
    // A menu is as wide as its widest item; it must stay on the screen.
    const QMenu* pQMenu = pMenu->Items()->pGetImpl()->pSubMenu.get();
    if (pQMenu != nullptr) vCheck(strName, "menu", "", pQMenu->sizeHint().width(), 1280);
  }

 private:
  void vWalkComponents(TComponent* pOwner) {
    for (int i = 0; i < pOwner->ComponentCount(); ++i) {
      TComponent* pComponent = pOwner->Components(i);
      if (auto* pControl = dynamic_cast<TControl*>(pComponent)) vCheckControl(pControl);
      vWalkComponents(pComponent);
    }
  }

  void vCheck(const String& strWhere, const char* pszKind, const QString& text, int iNeeds, int iHas) {
    if (iNeeds <= iHas) return;
    faults.push_back(strWhere + ": " + pszKind + " '" + text.toStdString() + "' needs " + std::to_string(iNeeds) +
                     ", has " + std::to_string(iHas));
  }
  void vCheck(const char* pszKind, const QString& text, int iNeeds, int iHas) {
    vCheck(m_strWindow, pszKind, text, iNeeds, iHas);
  }

  void vCheckControl(TControl* pControl) {
    QWidget* pWidget = pWidgetOf<QWidget>(pControl);
    if (pWidget == nullptr || !pWidget->isVisible()) return;
    if (auto* pLabel = dynamic_cast<TLabel*>(pControl)) {
      const String strCaption = pLabel->Caption();
      vCheck("label", QString::fromStdString(strCaption), pLabel->Canvas()->TextWidth(strCaption), pLabel->Width());
    } else if (auto* pGrid = dynamic_cast<TStringGrid*>(pControl)) {
      vCheckStringGrid(pGrid);
    } else if (auto* pGrid = dynamic_cast<TDrawGrid*>(pControl)) {
      vCheckListGrid(pGrid);
    }
    const QFontMetrics metrics = pWidget->fontMetrics();
    if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget); pButton != nullptr && !pButton->text().isEmpty()) {
      const QString text = QString(pButton->text()).remove('&');
      const int iNeeds = qobject_cast<QPushButton*>(pButton) != nullptr
                             ? metrics.horizontalAdvance(text) + 4
                             : pButton->sizeHint().width();
      vCheck("button", text, iNeeds, pButton->width());
      // A button past its bar's or panel's end shows only its start; a
      // check box's text ends where its size hint does.
      const QWidget* pParent = pButton->parentWidget();
      if (pParent != nullptr) {
        const int iEnd = pButton->x() + (qobject_cast<QPushButton*>(pButton) != nullptr
                                             ? pButton->width()
                                             : std::min(pButton->width(), pButton->sizeHint().width()));
        vCheck("button", text, iEnd, pParent->width());
      }
    }
    // An edit shows its text whole when it is as high as its text and frame need.
    if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget); pEdit != nullptr && pEdit->isVisible()) {
      vCheck("edit height", pEdit->text(), pEdit->minimumSizeHint().height(), pEdit->height());
    }
    if (auto* pGroup = qobject_cast<QGroupBox*>(pWidget); pGroup != nullptr && !pGroup->title().isEmpty()) {
      vCheck("group", pGroup->title(), metrics.horizontalAdvance(pGroup->title()) + 12, pGroup->width());
    }
    for (QTabBar* pTabs : pWidget->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
      for (int i = 0; i < pTabs->count(); ++i) {
        const QString text = QString(pTabs->tabText(i)).remove('&');
        const int iNeeds = metrics.horizontalAdvance(text) + pTabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace);
        if (pTabs->isTabVisible(i)) vCheck("tab", text, iNeeds, pTabs->tabRect(i).width());
      }
    }
    // Status panels and other fields a control lays out itself.
    for (QLabel* pField : pWidget->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      if (pField->isVisible() && !pField->text().isEmpty()) {
        vCheck("field", pField->text(), pField->sizeHint().width(), pField->width());
      }
    }
    if (auto* pTree = qobject_cast<QTreeWidget*>(pWidget)) vCheckListView(pTree);
  }

  // The last column takes what is left; the others hold their header and
  // cells (a column without a title holds pictures only).
  void vCheckListView(QTreeWidget* pTree) {
    for (int c = 0; c + 1 < pTree->columnCount(); ++c) {
      const QString title = pTree->headerItem()->text(c);
      if (title.isEmpty()) continue;
      vCheck("header", title, pTree->header()->sectionSizeHint(c), pTree->columnWidth(c));
      const QAbstractItemView* pView = pTree;
      vCheck("column", title, pView->sizeHintForColumn(c), pTree->columnWidth(c));
    }
  }

  // Cells are written 2 pixels in.
  void vCheckStringGrid(TStringGrid* pGrid) {
    TCanvas* pCanvas = pGrid->Canvas();
    for (int r = 0; r < pGrid->RowCount(); ++r) {
      pCanvas->Font.SetStyle(TFontStyles{});
      for (int c = 0; c < pGrid->ColCount(); ++c) {
        const String strText = pGrid->Cells(c, r);
        if (!strText.empty()) {
          vCheck("cell", QString::fromStdString(strText), 2 + pCanvas->TextWidth(strText), pGrid->ColWidths(c));
        }
      }
    }
  }

  void vCheckListGrid(TDrawGrid* pGrid) {
    const int iRoom = pGrid->Canvas()->TextWidth("....");
    for (int c = 0; c < pGrid->ColCount(); ++c) {
      vCheck("column", QString("column %1").arg(c), iRoom, pGrid->ColWidths(c));
    }
  }

  String m_strWindow;
};
