import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { logoUrl } from '../lib/logo';
import { countText } from '../lib/text';
import { useSession } from '../session';
import { Initials } from '../ui/bits';
import { Icon, LogoMark } from '../ui/icons';
import { useLayer } from '../ui/layers';
import { badgeCount } from './frameLogic';
import { isActive, navigate, railItems, type Route } from './routes';

export function Rail({
  route,
  alertsOpen,
  setAlertsOpen,
}: {
  route: Route;
  alertsOpen: boolean;
  setAlertsOpen: (open: boolean) => void;
}) {
  const { me, user, settings, alerts } = useSession();
  const [menuOpen, setMenuOpen] = useState(false);
  const alertsBtn = useRef<HTMLButtonElement>(null);
  const menuBtn = useRef<HTMLButtonElement>(null);
  const logo = logoUrl(settings);
  const brandTitle = settings.shop_name || `${me.app} ${me.version}`;
  const low = alerts?.low_count ?? 0;
  const roleWord = user.role === 'admin' ? 'Admin' : 'Sales';
  const firstName = user.full_name.trim().split(/\s+/)[0] ?? '';

  return (
    <nav className="rail" aria-label="Main menu">
      <div className="rail-brand" title={brandTitle}>
        {logo ? <img className="rail-logo" src={logo} alt={brandTitle} /> : <LogoMark size={30} title={brandTitle} />}
      </div>
      <div className="rail-items">
        {railItems(user.role, settings).map((item, i) => {
          if (item === 'separator') return <div key={`sep${i}`} className="rail-sep" role="separator" />;
          const active = isActive(item, route);
          let badge: ReactNode = null;
          if (item.route === '/counts' && (alerts?.open_count ?? 0) > 0) badge = <span className="badge">1</span>;
          if (item.route === '/settings' && me.update) {
            badge = (
              <span className="badge" title="A new version is ready">
                1
              </span>
            );
          }
          return (
            <a
              key={item.route}
              href={`#${item.route}`}
              className={active ? 'rail-item rail-on' : 'rail-item'}
              aria-current={active ? 'page' : undefined}
            >
              <span className="rail-icon">
                <Icon name={item.icon} size={22} />
                {badge}
              </span>
              <span className="rail-label">{item.label}</span>
            </a>
          );
        })}
      </div>
      <div className="rail-foot">
        <button
          ref={alertsBtn}
          type="button"
          className={alertsOpen ? 'rail-item rail-on' : 'rail-item'}
          onClick={() => setAlertsOpen(!alertsOpen)}
          aria-expanded={alertsOpen}
        >
          <span className="rail-icon">
            <Icon name="bell" size={22} />
            {low > 0 && (
              <span className="badge badge-red" aria-label={`${low} items running low`}>
                {badgeCount(low)}
              </span>
            )}
          </span>
          <span className="rail-label">Alerts</span>
        </button>
        <button
          ref={menuBtn}
          type="button"
          className={menuOpen ? 'rail-item rail-account rail-on' : 'rail-item rail-account'}
          title={`${user.full_name} (${roleWord})`}
          aria-label="Account menu"
          aria-expanded={menuOpen}
          onClick={() => setMenuOpen(!menuOpen)}
        >
          <Initials name={user.full_name} className="initials-sm" />
          <span className="rail-label">{firstName}</span>
        </button>
      </div>
      {alertsOpen && <AlertsPopup anchor={alertsBtn} onClose={() => setAlertsOpen(false)} />}
      {menuOpen && <AccountMenu anchor={menuBtn} onClose={() => setMenuOpen(false)} />}
    </nav>
  );
}

// Closes on Escape or on a press anywhere outside it (its own button toggles).
function Popup({
  anchor,
  onClose,
  className,
  label,
  children,
}: {
  anchor: RefObject<HTMLElement | null>;
  onClose: () => void;
  className: string;
  label: string;
  children: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  useLayer('popup', onClose);
  useEffect(() => {
    const down = (e: MouseEvent) => {
      const t = e.target as Node;
      if (box.current?.contains(t) || anchor.current?.contains(t)) return;
      onClose();
    };
    document.addEventListener('mousedown', down, true);
    return () => document.removeEventListener('mousedown', down, true);
  }, [anchor, onClose]);
  return (
    <div ref={box} className={`popup ${className}`} role="dialog" aria-label={label}>
      {children}
    </div>
  );
}

function AlertsPopup({ anchor, onClose }: { anchor: RefObject<HTMLElement | null>; onClose: () => void }) {
  const { alerts, alertsFailed, isAdmin } = useSession();
  const items = alerts?.low_stock ?? [];
  let body: ReactNode;
  // Before the first answer nothing is known, so nothing is said about stock.
  if (!alerts) {
    body = <p className="muted">{alertsFailed ? 'The list could not be loaded. It is tried again every minute.' : 'Loading…'}</p>;
  } else if (items.length === 0) {
    body = <p className="muted">Nothing is running low. Good.</p>;
  } else {
    body = (
      <ul className="low-list">
        {items.map((p) => (
          <li key={p.id} className="low-item">
            <div className="low-text">
              <div className="low-name">{p.name}</div>
              <div className="low-sub">Reorder when {p.reorder_level} or fewer are left</div>
            </div>
            {p.stock <= 0 ? (
              <span className="chip chip-red">Finished</span>
            ) : (
              <span className="chip chip-amber">{countText(p)} left</span>
            )}
          </li>
        ))}
      </ul>
    );
  }
  return (
    <Popup anchor={anchor} onClose={onClose} className="alerts-pop" label="Running low or finished">
      <h2 className="popup-title">Running low or finished</h2>
      {body}
      {isAdmin && items.length > 0 && (
        <button
          type="button"
          className="btn btn-primary btn-block"
          onClick={() => {
            onClose();
            navigate('/stock/receive');
          }}
        >
          Receive stock
        </button>
      )}
    </Popup>
  );
}

function AccountMenu({ anchor, onClose }: { anchor: RefObject<HTMLElement | null>; onClose: () => void }) {
  const { user, logout } = useSession();
  const kind = user.role === 'admin' ? 'Admin account' : 'Sales account';
  return (
    <Popup anchor={anchor} onClose={onClose} className="account-pop" label="Account menu">
      <div className="account-who">
        <div className="account-name">{user.full_name}</div>
        <div className="muted account-sub">
          {kind}, logged in as @{user.username}
        </div>
      </div>
      <div className="menu">
        <button
          type="button"
          className="menu-item"
          onClick={() => {
            onClose();
            void logout();
          }}
        >
          <Icon name="lock" size={18} /> Lock screen and switch user
        </button>
        <button
          type="button"
          className="menu-item"
          onClick={() => {
            onClose();
            navigate('/settings/account');
          }}
        >
          <Icon name="key" size={18} /> Change my password
        </button>
      </div>
    </Popup>
  );
}
