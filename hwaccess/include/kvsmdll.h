/* Hardware access library: the board's sensors, fans and watchdog.
 *
 * Call InitDLL first, then any other function from one thread at a time, and
 * ReleaseDLL last. Functions return 1 for success and 0 for failure unless noted;
 * outputs are written only on success. Sensor numbers: only the low byte counts. */
#ifndef OSM_KVSMDLL_H
#define OSM_KVSMDLL_H

#ifdef __cplusplus
extern "C" {
#endif

unsigned char InitDLL(const char* path);
void ReleaseDLL(void);
int GetBoardModel(unsigned int* number);
int SetCurrentHwm(const char* id);
int GetSensorValue(int channel, int reg, int m, int b, int resultExp, int offsetExp, double* value);
int SetFanPWM(int pwmReg, int divisorCode, int duty);
int SetFanPWM2(int pwmReg, int countReg, int divisorCode, int duty);
int GetFanDuty(int pwmReg, unsigned char* duty);
int GetSdrEntryCount(void);
/* Copies at most 64 bytes. */
int GetSdrEntry(int index, unsigned char* buffer);
int GetSensorReading(int number, unsigned char* reading /* 4 bytes */);
double KivoStrtod(const char* text);
int addSdrEntry(const unsigned char* record, int length);
int finalizeSdrEdit(void);
int GetWatchdog(void);
/* Arms the watchdog with the low byte of count; bit 0 of flags counts in minutes
 * where the chip has the choice. */
int SetWatchdog(int count, int flags);
int PutWatchdog(void);
int GetSensorValueByNum(int number, double* value);
/* The buffer must hold 256 bytes. */
int GetSensorNamebyNum(int number, char* buffer, int* length);
int GetSensorUnitbyNum(int number, char* buffer, int* length);
int GetSensorLimitbyNum(int number, double* upper, double* lower);
int GetSensorPosByNum(int number, int* left, int* top, int* width, int* height);
int GetSensorPwmByNum(int number, unsigned char* pwmReg);
/* The alert flags in the order beep, mail, reboot, power down. */
int GetSensorFlagByNum(int number, int* beep, int* mail, int* reboot, int* powerDown);
int SetSensorFlagByNum(int number, int beep, int mail, int reboot, int powerDown);
int SetFanPWMByNum(int number, int divisorCode, int duty);
int GetFanDutyByNum(int number, unsigned char* duty);
int CustomCmdWithInt(int command, int* value);

#ifdef __cplusplus
}
#endif

#endif
