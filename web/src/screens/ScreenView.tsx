import { useSession } from '../session';
import { ProductsScreen } from '../products/ProductsScreen';
import { SalesScreen } from '../sales/SalesScreen';
import { CountsScreen } from '../stock/CountsScreen';
import { StockScreen } from '../stock/StockScreen';
import { SettingsScreen } from '../settings/SettingsScreen';
import { StaffScreen } from '../staff/StaffScreen';
import { TillScreen } from '../till/TillScreen';
import { ActivityScreen } from '../activity/ActivityScreen';
import { CashScreen } from '../cashup/CashScreen';
import { CustomersScreen } from '../customers/CustomersScreen';
import { ExpensesScreen } from '../expenses/ExpensesScreen';
import { OverviewScreen } from '../overview/OverviewScreen';
import { ReportsScreen } from '../reports/ReportsScreen';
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
  if (choice.screen === 'sales') return <SalesScreen arg={choice.arg} />;
  if (choice.screen === 'products') return <ProductsScreen arg={choice.arg} />;
  if (choice.screen === 'stock') return <StockScreen arg={choice.arg} />;
  if (choice.screen === 'counts') return <CountsScreen arg={choice.arg} />;
  if (choice.screen === 'dashboard') return <OverviewScreen />;
  if (choice.screen === 'reports') return <ReportsScreen arg={choice.arg} />;
  if (choice.screen === 'activity') return <ActivityScreen />;
  if (choice.screen === 'customers') return <CustomersScreen arg={choice.arg} />;
  if (choice.screen === 'expenses') return <ExpensesScreen />;
  if (choice.screen === 'cash') return <CashScreen arg={choice.arg} />;
  if (choice.screen === 'users') return <StaffScreen />;
  if (choice.screen === 'settings') return <SettingsScreen tab={choice.arg} />;
  return <Placeholder screen={choice.screen} />;
}
