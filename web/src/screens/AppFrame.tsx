import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { get, post } from '../api/client';
import { onChanged } from '../lib/events';
import { storageGet, storageSet, VERSION_KEY } from '../lib/storage';
import { currencyOf, SessionContext, type Alerts, type Me, type Session, type Status } from '../session';
import { toast } from '../ui/toast';
import { SPOT_FRAME, ToastSpot } from '../ui/toastSpot';
import { lockMinutes, useAutoLock } from './autolock';
import { lowStockWarning, versionNotice } from './frameLogic';
import { Rail } from './Rail';
import { chooseScreen, navigate, useRoute } from './routes';
import { ScreenView } from './ScreenView';

const ALERTS_EVERY_MS = 60000;

export function AppFrame({
  status,
  initialMe,
  onSignedOut,
}: {
  status: Status;
  initialMe: Me;
  onSignedOut: () => void;
}) {
  const [me, setMe] = useState(initialMe);
  const [alerts, setAlerts] = useState<Alerts | null>(null);
  const [alertsFailed, setAlertsFailed] = useState(false);
  const [alertsOpen, setAlertsOpen] = useState(false);
  const route = useRoute();
  const warnedLow = useRef(false);
  const signingOut = useRef(false);

  const refreshMe = useCallback(async () => {
    setMe(await get<Me>('/me'));
  }, []);

  const logout = useCallback(async () => {
    if (signingOut.current) return;
    signingOut.current = true;
    try {
      await post('/logout');
    } catch {
      // signed out here all the same
    }
    navigate('/', { force: true });
    onSignedOut();
  }, [onSignedOut]);

  const loadAlerts = useCallback(async () => {
    try {
      const a = await get<Alerts>('/alerts');
      setAlerts(a);
      setAlertsFailed(false);
      if (!warnedLow.current) {
        const text = lowStockWarning(a);
        if (text) {
          warnedLow.current = true;
          toast.warn(text, { duration: 9000, action: { label: 'See them', run: () => setAlertsOpen(true) } });
        }
      }
    } catch {
      // The poll never shows its failures; the pop-up only stops waiting.
      setAlertsFailed(true);
    }
  }, []);

  // Version notice, once per start of the frame.
  useEffect(() => {
    const stored = storageGet(VERSION_KEY);
    storageSet(VERSION_KEY, status.version);
    const text = versionNotice(stored, status.app, status.version, initialMe.settings);
    if (text) toast.ok(text, { duration: 12000 });
  }, [status, initialMe]);

  // Alerts poll: now, every minute and after every change.
  useEffect(() => {
    void loadAlerts();
    const timer = setInterval(() => void loadAlerts(), ALERTS_EVERY_MS);
    const off = onChanged(() => void loadAlerts());
    return () => {
      clearInterval(timer);
      off();
    };
  }, [loadAlerts]);

  useAutoLock(lockMinutes(me.settings.auto_lock_minutes), () => void logout());

  const session: Session = useMemo(
    () => ({
      me,
      user: me.user,
      isAdmin: me.user.role === 'admin',
      settings: me.settings,
      cur: currencyOf(me.settings),
      refreshMe,
      logout,
      alerts,
      alertsFailed,
      loadAlerts,
      status,
    }),
    [me, refreshMe, logout, alerts, alertsFailed, loadAlerts, status],
  );

  const choice = chooseScreen(route, me.user.role, me.settings);
  const home = choice.kind === 'home' ? choice.route : undefined;
  useEffect(() => {
    if (home) navigate(home);
  }, [home]);

  return (
    <SessionContext.Provider value={session}>
      <div className="frame">
        <Rail route={route} alertsOpen={alertsOpen} setAlertsOpen={setAlertsOpen} />
        <div className="work">
          <main className="main" id="main" tabIndex={-1}>
            {choice.kind !== 'home' && <ScreenView choice={choice} key={route.screen} />}
          </main>
          {/* Notices take room of their own under the page instead of covering it. */}
          <ToastSpot level={SPOT_FRAME} className="toast-lane" />
        </div>
      </div>
    </SessionContext.Provider>
  );
}
