/* libosmextension.so: the console's access to the monitoring engine of one
 * server. One function per engine procedure over one authenticated binding,
 * plus Wake-on-LAN, physical-address lookup and a local copy of the alert log.
 *
 * Every function returns a 32-bit result; 5 means the call failed on its way
 * to or from the engine (after which the binding is remade once). Outputs are
 * written only on success. Texts are narrow and zero-terminated unless a
 * length travels with them. */
#ifndef OSMEXTENSION_H
#define OSMEXTENSION_H

#ifdef __cplusplus
extern "C" {
#endif

/* Logs on to `server` (host name, dotted IPv4 address, optionally ":port";
 * none or empty: this machine). Without a user name no call is made and the
 * caller's own logon is used (this machine only). Returns 1 logged on as an
 * administrator, 2 no user name, 3 logon refused, 4 not an administrator,
 * 5 domain not accepted, 0 no binding or the call failed. */
int SetServer(const char* user, const char* domain, const char* password, const char* server);

int GetBoardModel(int* model);
int GetSensorValueByNum(int index, double* value);
/* `length` is the buffer's capacity on entry and the text's length (no
 * terminator) on success. */
int GetSensorNamebyNum(int index, char* name, int* length);
int GetSensorUnitbyNum(int index, char* unit, int* length);
int GetSensorLimitbyNum(int index, double* upper, double* lower);
int GetSensorPosByNum(int index, int* left, int* top, int* width, int* height);
int GetSensorPwmByNum(int index, unsigned char* pwm);
int GetSensorFlagByNum(int index, int* beep, int* mail, int* reboot, int* powerDown);
int GetWatchdog(void);
int SetWatchdog(int minutes, int unused);
int PutWatchdog(void);
int GetSdrEntryCount(void);
int GetFanDutyByNum(int index, unsigned char* duty);
int SetFanPWMByNum(int index, unsigned char divisorCode, unsigned char duty);
int SetSensorLimitbyNum(int index, double upper, double lower);
int SetSensorFlagByNum(int index, int beep, int mail, int reboot, int powerDown);
int KivoReboot(void);
int KivoShutdown(void);
int CommitSDR(void);
int SetEmailAddress(const char* address, int addressLength, const char* server, int serverLength);
/* Each length is the buffer's capacity on entry and the stored length,
 * terminator included, on success. */
int GetEmailAddress(char* address, int* addressLength, char* server, int* serverLength);
/* Saves the engine's alert log as "osmalert.log" in the user's configuration
 * directory and gives its path (no terminator; at most 511 characters) and
 * length. */
int GetAlertLogFromFile(char* path, int* pathLength);
int ClearAlertLogFile(void);
int SetMonitorRate(int seconds);
int TestEmailSetting(const char* address, int addressLength, const char* server, int serverLength);
int CustomCmdWithInt(int command, int* value);
int SetAutoPwm(int ignored, int on);
int GetAutoPwm(int ignored, int* on);

/* Sends one magic packet for "XX-XX-XX-XX-XX-XX" to 255.255.255.255:56653.
 * 0 for a null text or one that does not hold six hexadecimal bytes. */
int WakeServerOnLAN(const char* physicalAddress);
/* Writes the server's physical address text (17 characters and a zero) into
 * `out18`; 0 when the server does not resolve or does not answer now. */
int GetServerPhysicalAddr(const char* server, char* out18);

#ifdef __cplusplus
}
#endif

#endif
