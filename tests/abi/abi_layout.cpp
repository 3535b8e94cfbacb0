// Prints the handler's virtual-table positions and the records' layouts as
// the headers on the include path declare them; built once against the
// frozen headers and once against the current ones, the two printouts must
// match. Positions follow the Itanium C++ ABI, where a pointer to a virtual
// member holds one plus the entry's byte offset in the table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <VarnelNetDB/GCVarnelShareDBHandler.h>
#include <VarnelNetDB/ShareDBKinds.h>

namespace {

// Turns the binary interface of the handler and its records into lines of text that can be
// compared between two builds. Slot reads a table position out of a member pointer, and the macros
// print positions, sizes, constants and field offsets under their source names. main runs through
// them in a fixed order, so equal interfaces give equal output line by line. Nothing is called on
// a handler object, and none is created.
template <typename Member>
long long Slot(Member member) {
    struct Representation {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adj;
    } r;
    // A member pointer is two words here; an ABI with another size stops the build instead of
    // printing wrong positions.
    static_assert(sizeof(member) == sizeof(r));
    // Copying the bytes avoids reading the member pointer through an unrelated type, which the
    // language leaves undefined.
    std::memcpy(&r, &member, sizeof r);
    if ((r.ptr & 1) == 0) return -1;  // not virtual
    // With 8-byte pointers, entry 3 starts at byte 24 and is held as 25, so (25 - 1) / 8 gives 3
    // again.
    return static_cast<long long>((r.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

}  // namespace

// The name must stand for a single member: for an overloaded one the compiler could not deduce
// Member.
#define SLOT(name) std::printf("slot %-32s %lld\n", #name, Slot(&GCVarnelShareDBHandler_Abstruct::name))
#define SIZE(type) std::printf("size %-32s %zu\n", #type, sizeof(type))
// The cast gives printf the int that %d expects, whatever integer type the constant has.
#define VALUE(name) std::printf("value %-32s %d\n", #name, static_cast<int>(varnel::name))
// offsetof counts bytes from the start of the record, so it takes in any padding or packing in
// force.
#define FIELD(type, member) std::printf("offset %s.%-28s %zu\n", #type, #member, offsetof(type, member))

int main() {
    // The order of these lines does not set the numbers; they come from the declarations in the
    // headers. A virtual inserted before others raises the position of each one after it, while
    // removing a listed one breaks the build. One appended at the very end changes no line until
    // it gets its own SLOT.
    SLOT(GetLastCompositeErrorCode);
    SLOT(GetLastVarnelErrorCode);
    SLOT(GetCorrFileErrorInfo);
    SLOT(GetCorrESError);
    SLOT(_GetCorrESError);
    SLOT(GetMfcErrorMessage);
    SLOT(ResetError);
    SLOT(SetErrorCode);
    SLOT(SetMfcFileException);
    SLOT(SetMfcMemException);
    SLOT(SetEsException);
    SLOT(SetTarnManagerAddr);
    SLOT(GetTarnManagerAddr);
    SLOT(ShowTarnErrorMessage);
    SLOT(ShowMessage);
    SLOT(GetTarnErrorMessage);
    SLOT(GetErrorMessage);
    SLOT(IsFileError);
    SLOT(IsMemoryError);
    SLOT(IsESError);
    SLOT(IsRPasswordError);
    SLOT(IsESKeywordError);
    SLOT(IsGeneralError);
    SLOT(IsShareDBError);
    SLOT(GetErrorType);
    SLOT(Initialize);
    SLOT(Terminate);
    SLOT(OpenShareDataBase);
    SLOT(CloseShareDataBase);
    SLOT(GetShareDBData);
    SLOT(SetShareDBData);
    SLOT(GetAllID);
    SLOT(ChangeHostStation);
    SLOT(ClearShareDBData);
    SLOT(GetNewID);
    SLOT(CreateShareDataBase);
    SLOT(UpLoadDataBase);
    SLOT(DownLoadDataBase);
    SLOT(GetHostStation);
    SLOT(IsExistShareDataBase);
    SLOT(SetDataToLimitInUnit);
    SLOT(SetDataToAllStationNumberInUnit);
    SLOT(GetCpuIDInStationFromRlyUnitID);
    SLOT(SetDataToRlyUnitIDInStation);
    SLOT(GetCCLinkExistenceCheck);
    SLOT(GetZENRINGExistenceCheck);
    SLOT(GetZenringTotalStationCount);
    SLOT(GetStationOfZenringInformation);
    SLOT(GetCCLinkTotalStationCount);
    SLOT(GetStationOfCCLinkInformation);
    SLOT(RemodelDataBase);
    SLOT(GetCloneCpuID);
    SLOT(CheckDataBase);

    // Constants are compiled into the caller, so a host built earlier goes on passing the old
    // number after a header changes it.
    VALUE(kDBNetworkInformation);
    VALUE(kTableStation);
    VALUE(kTableUnit);
    VALUE(kTableDrive);
    VALUE(kTableFile);
    VALUE(kTableCnct);
    VALUE(kTableOverlap);
    VALUE(kTableHost);
    VALUE(kTableIDMaster);
    VALUE(kIDKindCpu);
    VALUE(kIDKindUnit);
    VALUE(kIDKindDrive);
    // Printed by hand because VALUE puts varnel:: before the name, and FIELD_END is used here
    // without that namespace.
    std::printf("value %-32s %d\n", "FIELD_END", static_cast<int>(FIELD_END));

    SIZE(_FieldID);
    // Size and offsets work together: a field that grows moves those behind it, and growth of the
    // last one shows in the size. A change of type that keeps the width, such as signed to
    // unsigned, does not show.
    SIZE(_STDBSTATIONINFO);
    FIELD(_STDBSTATIONINFO, lCpuID);
    FIELD(_STDBSTATIONINFO, bValid);
    FIELD(_STDBSTATIONINFO, nCpuSeries);
    FIELD(_STDBSTATIONINFO, szCpuTypeName);
    FIELD(_STDBSTATIONINFO, lRelayUnitID);
    FIELD(_STDBSTATIONINFO, lCnctStationNumber);
    FIELD(_STDBSTATIONINFO, lMultiCpuNumber);
    FIELD(_STDBSTATIONINFO, l1stCpuID);
    FIELD(_STDBSTATIONINFO, l2ndCpuID);
    FIELD(_STDBSTATIONINFO, l3rdCpuID);
    FIELD(_STDBSTATIONINFO, l4thCpuID);

    SIZE(_STDBUNITINFO);
    FIELD(_STDBUNITINFO, lUnitID);
    FIELD(_STDBUNITINFO, lCpuID);
    FIELD(_STDBUNITINFO, lLinkType);
    FIELD(_STDBUNITINFO, lStationType);
    FIELD(_STDBUNITINFO, lHeadIONumber);
    FIELD(_STDBUNITINFO, lNetworkNumber);
    FIELD(_STDBUNITINFO, lGroupNumber);
    FIELD(_STDBUNITINFO, lStationNumber);
    FIELD(_STDBUNITINFO, lUnitNumber);
    FIELD(_STDBUNITINFO, lMultiCpuNumber);
    FIELD(_STDBUNITINFO, lTopology);
    FIELD(_STDBUNITINFO, lLimit);
    FIELD(_STDBUNITINFO, lAllStationNumber);
    FIELD(_STDBUNITINFO, lRouteRelayNWNumber);
    FIELD(_STDBUNITINFO, lRouteRelaySTNumber);

    SIZE(_STDBDRIVEINFO);
    FIELD(_STDBDRIVEINFO, lDriveID);
    FIELD(_STDBDRIVEINFO, lCpuID);
    FIELD(_STDBDRIVEINFO, lDriveType);
    FIELD(_STDBDRIVEINFO, lCardType);
    FIELD(_STDBDRIVEINFO, lCardVolume);

    // Character arrays are covered by the same rule: a longer szFileName would push bPassword and
    // the fields after it to higher offsets.
    SIZE(_STDBFILEINFO);
    FIELD(_STDBFILEINFO, lDriveID);
    FIELD(_STDBFILEINFO, lFileType);
    FIELD(_STDBFILEINFO, szFileName);
    FIELD(_STDBFILEINFO, bPassword);
    FIELD(_STDBFILEINFO, nLastTime);
    FIELD(_STDBFILEINFO, nLastDay);
    FIELD(_STDBFILEINFO, lFileSize);
    FIELD(_STDBFILEINFO, szFileTitle);

    SIZE(_STDBHOSTINFO);
    FIELD(_STDBHOSTINFO, lCpuID);

    SIZE(_STDBCNCTINFO);
    FIELD(_STDBCNCTINFO, lCpuID);
    FIELD(_STDBCNCTINFO, lStructSize);
    FIELD(_STDBCNCTINFO, lNetworkNumber);
    FIELD(_STDBCNCTINFO, lStationNumber);
    FIELD(_STDBCNCTINFO, lUnitNumber);
    FIELD(_STDBCNCTINFO, lConnectUnitNumber);
    FIELD(_STDBCNCTINFO, lIONumber);
    FIELD(_STDBCNCTINFO, lCpuType);
    FIELD(_STDBCNCTINFO, lUnitType);
    FIELD(_STDBCNCTINFO, lPacketType);
    FIELD(_STDBCNCTINFO, lProtocolType);
    FIELD(_STDBCNCTINFO, lPortNumber);
    FIELD(_STDBCNCTINFO, lBaudRate);
    FIELD(_STDBCNCTINFO, lDataBits);
    FIELD(_STDBCNCTINFO, lParity);
    FIELD(_STDBCNCTINFO, lStopBits);
    FIELD(_STDBCNCTINFO, lControl);
    FIELD(_STDBCNCTINFO, lHostAddress);
    FIELD(_STDBCNCTINFO, lCpuTimeOut);
    FIELD(_STDBCNCTINFO, lTimeOut);
    FIELD(_STDBCNCTINFO, lBufferSize);
    FIELD(_STDBCNCTINFO, lSumCheck);
    FIELD(_STDBCNCTINFO, lDeviceSet);
    FIELD(_STDBCNCTINFO, lSourceNetworkNumber);
    FIELD(_STDBCNCTINFO, lSourceStationNumber);
    FIELD(_STDBCNCTINFO, lDestinationPortNumber);
    FIELD(_STDBCNCTINFO, lDestinationIONumber);
    FIELD(_STDBCNCTINFO, lConnectChannelNumber);
    FIELD(_STDBCNCTINFO, lMultiDropChannelNumber);
    FIELD(_STDBCNCTINFO, lThroughNetworkType);
    FIELD(_STDBCNCTINFO, lIntelligentPreferenceBit);
    FIELD(_STDBCNCTINFO, lDidPropertyBit);
    FIELD(_STDBCNCTINFO, lDsidPropertyBit);
    FIELD(_STDBCNCTINFO, szIPAddress);
    // The program compares nothing itself and returns 0 whatever the numbers are; a difference
    // appears only when two printouts are set side by side.
    return 0;
}
