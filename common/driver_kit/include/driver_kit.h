// What the driver kit publishes and the SDK headers do not: the Video-for-Windows capture driver
// interface (the DVM_* messages, their records, DriverCallback) for user-mode drivers, and the
// I/O permission map calls of the x86 kernel for kernel-mode drivers. Both the drivers and the
// stand-ins that answer them include it; each section takes the types of its mode.
//
// Kernel mode: include <ntddk.h> first. User mode: include <windows.h> and <vfw.h> first.
// 64-bit rule: fields that hold an address or a handle are pointer-sized (32-bit sizes in the
// comments).
#pragma once

#ifdef _NTDDK_

extern "C" {

// An I/O permission map: one bit per port, a set bit denies the port.
#define IOPM_SIZE 8192
typedef UCHAR KIO_ACCESS_MAP[IOPM_SIZE];
typedef KIO_ACCESS_MAP* PKIO_ACCESS_MAP;

// Loads or reads map MapNumber (map 0 denies every port; maps 1 and up belong to drivers).
NTKERNELAPI BOOLEAN NTAPI Ke386SetIoAccessMap(ULONG MapNumber, PKIO_ACCESS_MAP IoAccessMap);
NTKERNELAPI BOOLEAN NTAPI Ke386QueryIoAccessMap(ULONG MapNumber, PKIO_ACCESS_MAP IoAccessMap);
// Makes map MapNumber the one the process's user-mode port accesses go through.
NTKERNELAPI BOOLEAN NTAPI Ke386IoSetAccessProcess(PEPROCESS Process, ULONG MapNumber);

} // extern "C"

#else

// The interface version the capture layer announces in VIDEO_OPEN_PARMS.
#define VIDEOAPIVERSION 4

// Messages of a capture driver's DriverProc past the installable-driver ones.
#define DVM_START DRV_USER
#define DVM_GETERRORTEXT (DVM_START + 0)
#define DVM_GETVIDEOAPIVER (DVM_START + 1)
#define DVM_DIALOG (DVM_START + 100)
#define DVM_CONFIGURESTORAGE (DVM_START + 101)
#define DVM_GET_CHANNEL_CAPS (DVM_START + 102)
#define DVM_UPDATE (DVM_START + 103)
#define DVM_FRAME (DVM_START + 200)
#define DVM_STREAM_MSG_START (DVM_START + 300)
#define DVM_STREAM_ADDBUFFER (DVM_START + 300)
#define DVM_STREAM_FINI (DVM_START + 301)
#define DVM_STREAM_GETERROR (DVM_START + 302)
#define DVM_STREAM_GETPOSITION (DVM_START + 303)
#define DVM_STREAM_INIT (DVM_START + 304)
#define DVM_STREAM_PREPAREHEADER (DVM_START + 305)
#define DVM_STREAM_RESET (DVM_START + 306)
#define DVM_STREAM_START (DVM_START + 307)
#define DVM_STREAM_STOP (DVM_START + 308)
#define DVM_STREAM_UNPREPAREHEADER (DVM_START + 309)
#define DVM_STREAM_MSG_END (DVM_START + 399)

// Callback kinds of DriverCallback (low bits of its flags).
#define DCB_NULL 0x0000
#define DCB_WINDOW 0x0001
#define DCB_TASK 0x0002
#define DCB_FUNCTION 0x0003
#define DCB_EVENT 0x0005
#define DCB_TYPEMASK 0x0007
#define DCB_NOSWITCH 0x0008

// lParam2 of DRV_OPEN. 36 bytes.
typedef struct tag_video_open_parms {
    DWORD dwSize;
    FOURCC fccType; // "vcap"
    FOURCC fccComp;
    DWORD dwVersion;
    DWORD dwFlags; // the channel
    DWORD dwError;
    LPVOID pV1Reserved;
    LPVOID pV2Reserved;
    DWORD dnDevNode;
} VIDEO_OPEN_PARMS, *LPVIDEO_OPEN_PARMS;

// lParam2 of the configure messages. 20 bytes.
typedef struct tag_video_configure_parms {
    LPDWORD lpdwReturn;
    LPVOID lpData1;
    DWORD dwSize1;
    LPVOID lpData2;
    DWORD dwSize2;
} VIDEOCONFIGPARMS, *LPVIDEOCONFIGPARMS;

// lParam1 of DVM_GETERRORTEXT. 12 bytes.
typedef struct tag_video_geterrortext_parms {
    DWORD dwErrorNo;
    LPSTR lpText;
    DWORD dwLength; // characters
} VIDEO_GETERRORTEXT_PARMS, *LPVIDEO_GETERRORTEXT_PARMS;

// lParam1 of DVM_STREAM_INIT (lParam2 its size). 20 bytes.
typedef struct tag_video_stream_init_parms {
    DWORD dwMicroSecPerFrame;
    DWORD_PTR dwCallback;
    DWORD_PTR dwCallbackInst;
    DWORD dwFlags; // CALLBACK_* kind in the high word
    DWORD_PTR hVideo;
} VIDEO_STREAM_INIT_PARMS, *LPVIDEO_STREAM_INIT_PARMS;

static_assert(sizeof(void*) != 4 ||
              (sizeof(VIDEO_OPEN_PARMS) == 36 && sizeof(VIDEOCONFIGPARMS) == 20 &&
               sizeof(VIDEO_GETERRORTEXT_PARMS) == 12 && sizeof(VIDEO_STREAM_INIT_PARMS) == 20));

extern "C" {
// Tells a driver's client about an event. dwFlags (DCB_*): DCB_FUNCTION calls dwCallback as a
// DRVCALLBACK(hDevice, dwMsg, dwUser, dwParam1, dwParam2); DCB_WINDOW posts dwMsg to the window
// dwCallback with wParam hDevice and lParam dwParam1; DCB_EVENT sets the event dwCallback.
BOOL WINAPI DriverCallback(DWORD_PTR dwCallback, DWORD dwFlags, HDRVR hDevice, DWORD dwMsg,
                           DWORD_PTR dwUser, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
}

#endif
