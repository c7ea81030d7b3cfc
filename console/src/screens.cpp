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
  apply_ = new FlatButton(QStringLiteral("Apply"), this);
  apply_->setObjectName(QStringLiteral("CmdApply"));
  apply_->setGeometry(493, 512, 90, 26);
}

BoardViewScreen::BoardViewScreen(QWidget* parent) : StripScreen(parent) {
  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("PictureBoard"));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setGeometry(0, HeaderStrip::kHeight, 602, 560 - HeaderStrip::kHeight);
}

QString boardPictureDirectory() {
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/osm/boards"));
}

void BoardViewScreen::loadBoardPicture(const QString& boardModelId) {
  for (const char* extension : {".svg", ".png", ".jpg"}) {
    const QString file = boardPictureDirectory() + u'/' + boardModelId + QString::fromLatin1(extension);
    if (QFileInfo::exists(file)) {
      picture_->setPixmap(QPixmap(file));
      return;
    }
  }
  picture_->clear();
}

}  // namespace osm::console
