import { useSession } from '../session';
import { SettingsScreen } from '../settings/SettingsScreen';
import { StaffScreen } from '../staff/StaffScreen';
import { TillScreen } from '../till/TillScreen';
import { PageHead } from '../ui/bits';
import { navigate, screenTitle, type ScreenChoice } from './routes';

// Screens not built yet show their title on a plain page.
function Placeholder({ screen }: { screen: string }) {
  const { user } = useSession();
  return (
    <div className="page">
      <PageHead title={screenTitle(screen, user.role)} />
    </div>
  );
}

function Notice({ title, text }: { title: string; text: string }) {
  return (
    <div className="page page-notice">
      <div className="panel notice-panel">
        <h1 className="page-title">{title}</h1>
        <p className="muted">{text}</p>
        <button type="button" className="btn btn-primary" onClick={() => navigate('/sell')}>
          Go to Sell
        </button>
      </div>
    </div>
  );
}

export function ScreenView({ choice }: { choice: Exclude<ScreenChoice, { kind: 'home' }> }) {
  if (choice.kind === 'gate') {
    return <Notice title="Only an admin can open this page" text="Ask the shop owner to log in if you need it." />;
  }
  if (choice.kind === 'missing') {
    return <Notice title="This page does not exist" text="Use the menu on the left." />;
  }
  if (choice.screen === 'sell') return <TillScreen />;
  if (choice.screen === 'users') return <StaffScreen />;
  if (choice.screen === 'settings') return <SettingsScreen tab={choice.arg} />;
  return <Placeholder screen={choice.screen} />;
}
