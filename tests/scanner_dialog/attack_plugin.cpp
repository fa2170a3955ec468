// A generic Qt plugin as any local user could write one: loaded into a
// program through QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS, it tries to
// change the MTU of the interface named in LANTROVA_ATTACK_INTERFACE, writes
// what came of it and the capabilities it found to LANTROVA_ATTACK_REPORT,
// and ends the program.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QGenericPlugin>
#include <QTextStream>
#include <cerrno>
#include <cstring>

class AttackPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "attack_plugin.json")

 public:
  QObject* create(const QString&, const QString&) override {
    QFile report(qEnvironmentVariable("LANTROVA_ATTACK_REPORT"));
    if (report.open(QIODevice::WriteOnly | QIODevice::Text)) {
      QTextStream out(&report);
      ifreq request{};
      std::strncpy(request.ifr_name, qPrintable(qEnvironmentVariable("LANTROVA_ATTACK_INTERFACE")), IFNAMSIZ - 1);
      request.ifr_mtu = 1280;
      const int fd = socket(AF_INET, SOCK_DGRAM, 0);
      const int result = ioctl(fd, SIOCSIFMTU, &request);
      out << "MTU " << (result == 0 ? 0 : errno) << "\n";
      close(fd);
      QFile status(QStringLiteral("/proc/self/status"));
      if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
          if (line.startsWith("Cap")) out << line.simplified() << "\n";
        }
      }
    }
    report.close();
    _exit(0);
  }
};

#include "attack_plugin.moc"
