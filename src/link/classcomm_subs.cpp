// The link object: windows joining and leaving its subscription lists, and the forced-open
// mode that keeps the Primary link open for the whole run.
#include "link/classcomm.h"

bool classComm::Join(ListId list, CommSubscriber* Frm, bool tmpClosePort1st)
{
    if (list == qspDataForms)
        BuildQspBaudList();
    bool skip = false;
    if (tmpClosePort1st)
        CloseCommPort();
    if (!GetCommPortOpen() && !OpenCommPort(true))
        skip = true;
    if (Frm == nullptr || lists[list].Contains(Frm))
        skip = true;
    if (!skip)
        lists[list].Add(Frm);
    return lists[list].Count() > 0;
}

bool classComm::Leave(ListId list, CommSubscriber* Frm)
{
    const bool found = lists[list].Remove(Frm);
    if (!AnyCommFormRegistered())
        CloseCommPort();
    return found;
}

bool classComm::AnyCommFormRegistered()
{
    for (int list = 0; list < kDataListCount; ++list)
        if (!lists[static_cast<std::size_t>(list)].Empty())
            return true;
    if (forcedOpen) {
        // A forced link stays open and goes back to its forced settings.
        OverrideHandshaking(forcedTxMode, false, 0);
        OverrideSettings(forcedBaudRate, false, forcedDataBits, forcedStopBits, forcedParityStr);
        return true;
    }
    return false;
}

std::string classComm::FirstJob(const std::function<std::string(const CommSubscriber&)>& jobOf) const
{
    const auto jobIn = [&jobOf](const SubscriberList& list) -> std::string {
        for (const CommSubscriber* window : list.Snapshot())
            if (std::string job = jobOf(*window); !job.empty())
                return job;
        return {};
    };
    for (const SubscriberList& list : lists)
        if (std::string job = jobIn(list); !job.empty())
            return job;
    for (const SubscriberList* list : {&tcpDataForms, &tcpConnectForms, &udpDataForms, &icmpDataForms})
        if (std::string job = jobIn(*list); !job.empty())
            return job;
    return {};
}

std::string classComm::RunningJob() const
{
    return FirstJob([](const CommSubscriber& window) { return window.LinkJob(); });
}

std::string classComm::ExclusiveJob(const CommSubscriber* asking) const
{
    return FirstJob([asking](const CommSubscriber& window) {
        return &window == asking ? std::string() : window.ExclusiveLinkJob();
    });
}

void classComm::ForceCommPortOpen(std::int32_t tmpTxModeVal, std::int32_t tmpBaudRate,
                                  std::int16_t tmpDataBits, std::int16_t tmpStopBits,
                                  const std::string& tmpParityStr)
{
    forcedOpen = true;
    forcedTxMode = tmpTxModeVal;
    forcedBaudRate = tmpBaudRate;
    forcedDataBits = tmpDataBits;
    forcedStopBits = tmpStopBits;
    forcedParityStr = tmpParityStr;
    if (!GetCommPortOpen())
        OpenCommPort(true);
}

void classComm::DeRegisterForAll(CommSubscriber* Frm)
{
    DeRegisterForDecodedData(Frm);
    DeRegisterForDecodedDataRS485(Frm);
    DeRegisterForQspData(Frm);
    DeRegisterForRawData(Frm);
    DeRegisterForTxComplete(Frm);
    DeRegisterForRxBreak(Frm);
    DeRegisterForSRecord(Frm);
    DeRegisterForRxCrLf(Frm);
    DeRegisterForCtsChange(Frm);
    DeRegisterForDcdChange(Frm);
    DeRegisterForDsrChange(Frm);
    DeRegisterForCtsTimeout(Frm);
}

#define LINK_LIST_METHODS(Name, list)                                                         \
    bool classComm::RegisterFor##Name(CommSubscriber* Frm, bool tmpClosePort1st)              \
    {                                                                                         \
        return Join(list, Frm, tmpClosePort1st);                                              \
    }                                                                                         \
    bool classComm::DeRegisterFor##Name(CommSubscriber* Frm) { return Leave(list, Frm); }

LINK_LIST_METHODS(DecodedData, decodedDataForms)
LINK_LIST_METHODS(DecodedDataRS485, decodedDataRS485Forms)
LINK_LIST_METHODS(QspData, qspDataForms)
LINK_LIST_METHODS(SRecord, sRecordForms)
LINK_LIST_METHODS(RawData, rawDataForms)
LINK_LIST_METHODS(RxCrLf, rxCrLfForms)
LINK_LIST_METHODS(TxComplete, txCompleteForms)
LINK_LIST_METHODS(RxBreak, rxBreakForms)
LINK_LIST_METHODS(CtsChange, ctsChangeForms)
LINK_LIST_METHODS(DcdChange, dcdChangeForms)
LINK_LIST_METHODS(DsrChange, dsrChangeForms)
LINK_LIST_METHODS(CtsTimeout, ctsTimeoutForms)

#undef LINK_LIST_METHODS
