#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QTextBrowser;
class QUrl;

namespace dm {
class TFormDM;
}

namespace admin {

// The menu command behind a start-page code.
struct StartPageCommand {
    QString name;     // menu item
    QString caption;  // shown when the operator lacks its menu right
};
using StartPageLookup = std::function<std::optional<StartPageCommand>(int code)>;

// The function code of a start-page link: the last four characters of a target containing
// "ShowForm", 0 when they are not a number; nothing for any other target.
std::optional<int> StartPageCode(const QString& target);

// The start page: Navigator/index.htm of the home folder. "ShowForm<code>" links run the menu
// command of the code under the operator's menu rights; the page itself never moves.
class TFormNavigator : public QWidget {
public:
    TFormNavigator(dm::TFormDM& module, StartPageLookup lookup, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }
    // The link handler; answers true when the target was a function link.
    bool WebBrowser1BeforeNavigate2(const QUrl& target);

private:
    dm::TFormDM& m_module;
    StartPageLookup m_lookup;
    QTextBrowser* m_browser = nullptr;
    QString m_folder;
};

}  // namespace admin
