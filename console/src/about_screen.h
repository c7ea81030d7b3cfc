// Screen 0: the product title, its version and the licence agreement.
#pragma once

#include <QWidget>

class QTextBrowser;
class QLabel;

namespace osm::console {

class AboutScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AboutScreen(QWidget* parent = nullptr);
  QTextBrowser* agreement() const { return agreement_; }
  QLabel* versionLabel() const { return version_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTextBrowser* agreement_ = nullptr;
  QLabel* version_ = nullptr;
};

QString agreementText();

}  // namespace osm::console
