/* Action library: alert mail over SMTP from a background queue, beep, reboot,
 * power-down and a W83627HF watchdog. Functions return 1 for success, 0 for failure. */
#ifndef OSM_KVACT_H
#define OSM_KVACT_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  const char* subject;
  const char* body;
} KivoMailContent;

typedef struct {
  const char* server;
  const char* userName;
  const char* password;
  int mode;
} KivoMailServer;

int MailSend3(const char* recipients, const char* body, const char* server);
int MailSend4(const char* sender, const char* recipients, const KivoMailContent* content,
              const KivoMailServer* server);
int MailSend2(const char* recipients, const char* body, const char* domain);
void MailInit(void);
void MailSetReceiver(const char* recipients);
void MailTextAddLine(const char* line);
int MailSend(const char* domain);
void MailRelease(void);
int KivoBeep(int count);
int KivoReboot(void);
int KivoShutdown(void);
int SetWatchdogType(const char* name);
/* Arms the watchdog with the low byte of count; bit 0 of flags counts in minutes. */
int SetWatchdog(int count, int flags);
int PutWatchdog(void);
/* Beyond the original exports, for the engine's metrics: mails waiting in the
 * send and retry queues, failed delivery attempts, and mails refused because
 * the queue was full, the last two since the library was loaded. Any pointer
 * may be NULL. Always 1. */
int MailQueueState(int* queued, int* failedAttempts, int* refusedForRoom);

#ifdef __cplusplus
}
#endif

#endif
