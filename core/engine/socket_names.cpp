// The service names of socket names, and the host-name services.
#include <cstring>

#include "core/engine/socket.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "platform/socket.h"

namespace {

// One row of the table that socket_service_port scans. Several names may share a port, as
// "discard", "sink" and "null" do. A name may also stand twice: "echo" comes first with 7 and
// later with 4, so the lookup gives 7, and reordering rows can change results.
struct QBService {
  const char* name;
  uint16_t port;
};

// Looked up in order: the first match wins.
constexpr QBService kServices[] = {
    {"tcpmux", 1}, {"echo", 7}, {"discard", 9}, {"sink", 9}, {"null", 9}, {"systat", 11}, {"users", 11},
    {"daytime", 13}, {"netstat", 15}, {"qotd", 17}, {"quote", 17}, {"msp", 18}, {"chargen", 19},
    {"ftp-data", 20}, {"ftp", 21}, {"fsp", 21}, {"fspd", 21}, {"ssh", 22}, {"telnet", 23}, {"private", 24},
    {"smtp", 25}, {"mail", 25}, {"unassigned", 26}, {"timserver", 37}, {"time", 37}, {"rlp", 39},
    {"nameserver", 42}, {"name", 42}, {"whois", 43}, {"re-mail-ck", 50}, {"domain", 53}, {"mtp", 57},
    {"bootps", 67}, {"bootpc", 68}, {"tftp", 69}, {"gopher", 70}, {"rje", 77}, {"finger", 79}, {"http", 80},
    {"www", 80}, {"link", 87}, {"ttylink", 87}, {"kerberos", 88}, {"kerberos5", 88}, {"krb5", 88},
    {"supdup", 95}, {"reserved", 100}, {"hostnames", 101}, {"hostname", 101}, {"iso-tsap", 102}, {"tsap", 102},
    {"csnet-ns", 105}, {"3com-tsmux", 106}, {"poppassd", 106}, {"rtelnet", 107}, {"pop-2", 109},
    {"postoffice", 109}, {"pop-3", 110}, {"portmapper", 111}, {"sunrpc", 111}, {"authentication", 113},
    {"auth", 113}, {"tap", 113}, {"sftp", 115}, {"uucp-path", 117}, {"nntp", 119}, {"readnews", 119},
    {"ntp", 123}, {"netbios-ns", 137}, {"netbios-dgm", 138}, {"netbios-ssn", 139}, {"imap", 143},
    {"imap2", 143}, {"snmp", 161}, {"snmp-trap", 162}, {"snmptrap", 162}, {"cmip-man", 163},
    {"cmip-agent", 164}, {"xdmcp", 177}, {"nextstep", 178}, {"bgp", 179}, {"prospero", 191}, {"irc", 194},
    {"smux", 199}, {"at-rtmp", 201}, {"at-nbp", 202}, {"at-echo", 204}, {"at-zis", 206}, {"qmtp", 209},
    {"wais", 210}, {"z3950", 210}, {"ipx", 213}, {"imap3", 220}, {"rpc2portmap", 369}, {"codaauth2", 370},
    {"ulistserv", 372}, {"https", 443}, {"snpp", 444}, {"saft", 487}, {"npmp-local", 610}, {"npmp-gui", 611},
    {"hmmp-ind", 612}, {"exec", 512}, {"biff", 512}, {"login", 513}, {"who", 513}, {"shell", 514},
    {"syslog", 514}, {"printer", 515}, {"talk", 517}, {"ntalk", 518}, {"route", 520}, {"router", 520},
    {"routerd", 520}, {"timed", 525}, {"timeserver", 525}, {"tempo", 526}, {"newdate", 526}, {"courier", 530},
    {"rpc", 530}, {"conference", 531}, {"chat", 531}, {"netnews", 532}, {"netwall", 533}, {"uucp", 540},
    {"uucpd", 540}, {"afpovertcp", 548}, {"remotefs", 556}, {"klogin", 543}, {"kshell", 544}, {"krcmd", 544},
    {"kerberos-adm", 749}, {"webster", 765}, {"ingreslock", 1524}, {"prospero-np", 1525}, {"datametrics", 1645},
    {"sa-msg-port", 1646}, {"radius", 1812}, {"radacct", 1813}, {"cvspserver", 2401}, {"venus", 2430},
    {"venus-se", 2431}, {"codasrv", 2432}, {"codasrv-se", 2433}, {"mysql", 3306}, {"rfe", 5002},
    {"cfengine", 5308}, {"bbs", 7000}, {"kerberos4", 750}, {"kerberos_master", 751}, {"passwd_server", 752},
    {"krb_prop", 754}, {"krbupdate", 760}, {"kpasswd", 761}, {"kpop", 1109}, {"knetd", 2053},
    {"zephyr-srv", 2102}, {"zephyr-clt", 2103}, {"zephyr-hm", 2104}, {"eklogin", 2105}, {"supfilesrv", 871},
    {"supfiledbg", 1127}, {"rtmp", 1}, {"nbp", 2}, {"echo", 4}, {"zip", 6}, {"mailq", 174}, {"ssmtp", 465},
    {"gdomap", 538}, {"snews", 563}, {"ssl-ldap", 636}, {"omirr", 808}, {"rsync", 873}, {"simap", 993},
    {"spop3", 995}, {"socks", 1080}, {"rmtcfg", 1236}, {"xtel", 1313}, {"support", 1529}, {"cfinger", 2003},
    {"ninstall", 2150}, {"afbackup", 2988}, {"icp", 3130}, {"postgres", 5432}, {"fax", 4557}, {"hylafax", 4559},
    {"noclog", 5354}, {"hostmon", 5355}, {"ircd", 6667}, {"webcache", 8080}, {"tproxy", 8081},
    {"mandelspawn", 9359}, {"amanda", 10080}, {"kamanda", 10081}, {"amandaidx", 10082}, {"amidxtape", 10083},
    {"isdnlog", 20011}, {"vboxd", 20012}, {"binkp", 24554}, {"asp", 27374}, {"tfido", 60177}, {"fido", 60179},
    {"linuxconf", 98}, {"swat", 901},
};

// The longest host name or address text looked up.
constexpr uint32_t kMaxHostText = 255;
// The most addresses a name lists.
constexpr size_t kMaxAddresses = 32;

// QBresult is null until start-up makes the variable, and a message set before then is dropped.
void set_result(const char* text) {
  if (QBresult != nullptr) QBresult->setString(QBString::fromCString(text));
}

// The value's text up to its first "|" or ":", as a C text in out; false when it is
// empty or too long to be a host.
bool host_text(QBExecPoint& value, char (&out)[kMaxHostText + 1]) {
  if (!value.grabString()) return false;
  const QBString text = value.getString();
  // Counts the bytes before the first "|", ":" or null byte. For "localhost:8080|a" the count
  // stops at 9, so the port and the connection name stay out of the lookup.
  uint32_t n = 0;
  while (n < text.length && text.sptr[n] != '|' && text.sptr[n] != ':' && text.sptr[n] != '\0') ++n;
  // A text that begins with a delimiter also ends here with n at 0. The upper limit keeps the last
  // index of out free for the terminator: 255 bytes of text fill out[0] to out[254].
  if (n == 0 || n > kMaxHostText) return false;
  memcpy(out, text.sptr, n);
  out[n] = '\0';
  return true;
}

// When the copy fails the value is cleared, so a caller never goes on with the text the value held
// before the call.
void put_text(QBExecPoint& value, const char* text) {
  if (!value.copyString(text, static_cast<uint32_t>(strlen(text)))) value.clear();
}

void put_address(QBExecPoint& value, bool found, uint32_t address) {
  char dotted[16] = "";
  if (found) socket_sys_format_address(address, dotted, sizeof dotted);
  put_text(value, dotted);
}

}  // namespace

// The comparison is exact and case-sensitive, so "HTTP" does not match "http". On false, port
// keeps whatever the caller had in it.
bool socket_service_port(const char* service, uint16_t& port) {
  for (const QBService& entry : kServices) {
    if (strcmp(entry.name, service) == 0) {
      port = entry.port;
      return true;
    }
  }
  return false;
}

void socket_local_address(QBExecPoint& value, const QBSocket* socket) {
  uint32_t address = 0;
  // A handle of 0 means there is no system socket to ask, so the call is skipped and the value
  // becomes empty. The socket pointer itself must not be null.
  const bool found = socket->handle != 0 && socket_sys_local_address(socket->handle, address);
  put_address(value, found, address);
}

void socket_peer_address(QBExecPoint& value, const QBSocket* socket) {
  uint32_t address = 0;
  // Follows the same path as socket_local_address but asks for the other end; a failed query
  // likewise gives an empty value.
  const bool found = socket->handle != 0 && socket_sys_peer_address(socket->handle, address);
  put_address(value, found, address);
}

void socket_host_name(QBExecPoint& value) {
  char name[kMaxHostText + 1];
  // The buffer starts uninitialised, so either failure has to end it at its first byte before
  // put_text measures it. The caller then sees an empty name.
  if (!socket_sys_startup() || !socket_sys_host_name(name, sizeof name)) name[0] = '\0';
  put_text(value, name);
}

void socket_name_to_address(QBExecPoint& value) {
  char host[kMaxHostText + 1];
  uint32_t addresses[kMaxAddresses];
  // The order matters: the socket layer is started first, then the host is cut out of the value,
  // and only then is it resolved. A failure at either earlier step counts as zero addresses.
  const size_t found = socket_sys_startup() && host_text(value, host) ? socket_sys_resolve(host, addresses, kMaxAddresses) : 0;
  // The value is both input and output. It can be cleared here because host_text has already
  // copied the host into the local buffer.
  value.clear();
  if (found == 0) {
    set_result("invalid host address");
    return;
  }
  for (size_t i = 0; i < found; ++i) {
    char dotted[16];
    socket_sys_format_address(addresses[i], dotted, sizeof dotted);
    // The last argument is true just for the first address, so the separator falls between items
    // and none leads the list.
    if (!value.appendWithSeparator(QBString::fromCString(dotted), QB_SEPARATOR_LF, i == 0)) {
      // A failed append throws away the partial list, so the caller gets every address in the
      // array or an empty value.
      value.clear();
      return;
    }
  }
}

void socket_address_to_name(QBExecPoint& value) {
  char text[kMaxHostText + 1];
  char name[kMaxHostText + 1];
  uint32_t address = 0;
  // Each step feeds the next: host_text fills text, parsing turns it into address, and the reverse
  // lookup writes name. The chain stops at the first failure, so name is read below only after all
  // four steps succeeded.
  const bool found = socket_sys_startup() && host_text(value, text) && socket_sys_parse_address(text, address) &&
                     socket_sys_address_to_name(address, name, sizeof name);
  // Cleared after text was taken from it, so that a failed lookup leaves an empty value with the
  // message in the result.
  value.clear();
  if (!found) {
    set_result("invalid host address");
    return;
  }
  put_text(value, name);
}
