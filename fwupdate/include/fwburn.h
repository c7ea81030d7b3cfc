/* libfwburn: rewrites the BMC's SDR repository and FRU area and flashes its
 * firmware, through the BMC transport chosen by $OSM_IPMI ("sim:PATH",
 * "openipmi" or "lan:HOST:PORT" with $OSM_IPMI_USER and $OSM_IPMI_PASSWORD). */
#ifndef OSM_FWBURN_H
#define OSM_FWBURN_H

#ifdef __cplusplus
extern "C" {
#endif

/* Adds a copy of one record (5-byte header, then header byte 4 bytes) to the
 * pending list. 1 added; 0 null bytes, length not 5 + byte 4, byte 4 >= 80h,
 * or 127 records pending already. */
int addSdrEntry(const unsigned char* record, int length);

/* Replaces the BMC's whole repository with the pending records and empties the
 * list. 1 rewritten, 0 otherwise (the list is kept when the BMC cannot be reached). */
int finalizeSdrEdit(void);

/* Starts flashing an S-record image in the background. 1 started; 0 the BMC
 * cannot be reached, update mode or the state query is refused, or a flash or
 * commit is running. */
int KivoFirmwareFlash(const char* image, int length);

/* 0..100 percent programmed, or 112..122 the stage of the flash. */
int FirmwareFlashRatio(void);

/* Parses one record from an SDR description and commits it as finalizeSdrEdit. */
int UpdataSdrWithBuf(const char* text, int length);

/* Builds a FRU image from a FRU description and writes it to FRU device 0.
 * 1 written; 0 null or empty text; -1 a FRU request refused; -2 the area is too small. */
int UpdataFruWithBuf(const char* text, int length);

#ifdef __cplusplus
}
#endif

#endif
