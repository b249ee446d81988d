import { useSession } from '../session';
import { PageHead } from '../ui/bits';
import { AboutTab } from './AboutTab';
import { AccountTab } from './AccountTab';
import { BackupsTab } from './BackupsTab';
import { chooseTab, tabsFor } from './logic';
import { OnlineTab } from './OnlineTab';
import { PrintingTab } from './PrintingTab';
import { RulesTab } from './RulesTab';
import { ShopTab } from './ShopTab';
import './settings.css';

const VIEWS: Record<string, () => React.ReactElement | null> = {
  shop: ShopTab,
  printing: PrintingTab,
  rules: RulesTab,
  backups: BackupsTab,
  online: OnlineTab,
  account: AccountTab,
  about: AboutTab,
};

export function SettingsScreen({ tab }: { tab?: string }) {
  const { isAdmin } = useSession();
  const current = chooseTab(tab, isAdmin);
  const View = VIEWS[current];
  return (
    <div className="page settings-page">
      <PageHead title={isAdmin ? 'Settings' : 'My account'} />
      <nav className="tabs" aria-label="Settings">
        {tabsFor(isAdmin).map((t) => (
          <a
            key={t.key}
            href={`#/settings/${t.key}`}
            className={t.key === current ? 'tab tab-on' : 'tab'}
            aria-current={t.key === current ? 'page' : undefined}
          >
            {t.label}
          </a>
        ))}
      </nav>
      {/* A new tab starts its form afresh from the saved settings. */}
      <View key={current} />
    </div>
  );
}
