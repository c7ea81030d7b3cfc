/*
 * Builds the screens that carry the header strip. The base screen places a strip across the top
 * 602 pixels and paints a pale background behind everything. The readings screen adopts a
 * ReadingViews widget below the strip. The settings screen adds a four-tab bar, whose current-tab
 * change shows the matching SettingsPages page, and an Apply button. Every child is parented to
 * its screen, so Qt deletes it with the screen.
 */
#include "screens.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>

#include "flat_button.h"
#include "header_strip.h"
#include "reading_views.h"
#include "settings_pages.h"

namespace osm::console {

StripScreen::StripScreen(QWidget* parent) : QWidget(parent) {
  strip_ = new HeaderStrip(this);
  strip_->setGeometry(0, 0, 602, HeaderStrip::kHeight);
}

void StripScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(236, 240, 248));
}

ReadingScreen::ReadingScreen(ReadingViews* views, QWidget* parent) : StripScreen(parent), views_(views) {
  // Reparenting hands ownership of the views to this screen; the height fills from 4 px under the
  // strip down to y 560.
  views_->setParent(this);
  views_->setGeometry(0, HeaderStrip::kHeight + 4, 602, 560 - HeaderStrip::kHeight - 4);
}

SettingsScreen::SettingsScreen(QWidget* parent) : StripScreen(parent) {
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("TabSettings"));
  for (const char* caption : {"General", "Alert", "Auto", "Server"}) tabs_->addTab(QString::fromLatin1(caption));
  tabs_->setExpanding(false);
  tabs_->move(10, HeaderStrip::kHeight + 8);
  tabs_->resize(tabs_->sizeHint());
  pages_ = new SettingsPages(this);
  // The pages start one pixel under the tab bar's bottom edge, so they follow whatever height the
  // size hint gave the tab bar.
  pages_->setGeometry(10, tabs_->geometry().bottom() + 1, 582, 410);
  pages_->setAutoFillBackground(true);
  connect(tabs_, &QTabBar::currentChanged, pages_, &SettingsPages::showPage);
  apply_ = new FlatButton(QStringLiteral("Apply"), this);
  apply_->setObjectName(QStringLiteral("CmdApply"));
  apply_->setGeometry(493, 512, 90, 26);
}

}  // namespace osm::console
